// Sealing a template under the site key: XChaCha20-Poly1305 (libsodium's IETF construction) with
// a random nonce kept beside the sealed bytes. The associated data binds a sealed template to
// its finger (id, slot, model, digest), so sealed bytes copied onto another finger's row do not
// open there.
#pragma once

#include "store/SiteKey.h"
#include "store/Store.h"

#include <optional>
#include <vector>

namespace store {

using Bytes = std::vector<std::uint8_t>;

struct Sealed
{
    Bytes nonce;
    Bytes box; // the sealed record with its tag
};

Digest Sha256(const Bytes& data);

// What a finger's sealed template is bound to.
Bytes FingerBinding(std::int64_t fingerId, int slot, std::string_view model, const Digest& digest);

Sealed Seal(const SiteKey& key, const Bytes& plain, const Bytes& binding);
// The plain bytes, or nothing when the box does not open under key with binding.
std::optional<Bytes> Unseal(const SiteKey& key, const Sealed& sealed, const Bytes& binding);

} // namespace store
