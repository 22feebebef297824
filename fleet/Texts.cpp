/*
 * Gives a finger number's word from the string table, or the store's word when the table has none.
 */
#include "fleet/Texts.h"

#include "protocol/Strings.h"
#include "res/ResourceIds.h"
#include "store/Store.h"

namespace fleet {

std::string FingerText(int finger)
{
    // Numbers outside 0..kFingerCount-1 come back as plain digits.
    if (finger < 0 || finger >= store::kFingerCount)
        return std::to_string(finger);
    const std::string text = LoadStr(IDS_FINGER_WORDS + finger);
    return text.empty() ? store::FingerWords(finger) : text;
}

} // namespace fleet
