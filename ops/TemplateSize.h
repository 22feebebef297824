// The template-size rules of the operations layer: which size a receiving transfer takes from
// the module's announcement, which records can go out with a sending data phase, and which
// files a bulk download accepts. Every transfer of ops decides by these functions alone.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModuleSession;

namespace ops {

constexpr int PLX_SLICE_BYTES = 498; // record bytes per data packet of a PLX model (LEN 500)

// True when a template of size bytes can be received or held: its record (size + 2 bytes)
// fits the template buffer.
bool IsHoldableTemplateSize(long size);

// The template size a receiving transfer of code takes from the first DAT word of the answer
// that opens it: Read Template announced - 4 (always 496 on a KT63A), Get Enroll Data and Get
// Feature Data announced - 2. May be negative or too large: check with IsHoldableTemplateSize.
long ReceivedTemplateSize(const ModuleSession& session, std::uint16_t code, std::uint16_t announced);

// True when a template of size bytes can go out with the sending data phase of code (Write
// Template, Verify or Identify Downloaded Feature) on the session's model: every packet fits the
// packet buffer and no PLX slice reads past the template buffer.
bool CanSendTemplate(const ModuleSession& session, std::uint16_t code, long size);

// What a record of length bytes makes of a sending transfer of code.
enum class RecordFit
{
    Ok,
    TooShort,   // shorter than `shortest`: its missing bytes would go out as stale buffer bytes
    TooLong,    // longer than the template buffer
    Unsendable, // the template size it would go out with fails CanSendTemplate
};

struct RecordPlan
{
    RecordFit fit = RecordFit::Ok;
    long templateSize = 0;     // the size it goes out with (the record is templateSize + 2)
    std::size_t shortest = 0;  // the shortest record accepted
};

// The first record of Write Template, Verify or Identify Downloaded Feature (second false), or
// Identify's second one (second true). On a PLX model the first record's length decides the
// template size (length - 2, at least one template byte); on the others the size in force
// stands and a longer record goes out cut to it.
RecordPlan PlanRecord(const ModuleSession& session, std::uint16_t code, std::size_t length,
                      bool second = false);

// True when a numbered file of length bytes can be written by Download All: at least the record
// in force (RecordSize, Templates.h; only the record goes out), at most the template buffer.
bool FitsBulkRecord(const ModuleSession& session, std::size_t length);

} // namespace ops
