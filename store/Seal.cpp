/*
 * Wraps libsodium for the store's templates. Sha256 digests a plain template, FingerBinding turns
 * a finger's id, slot, model and that digest into associated data, and Seal and Unseal encrypt and
 * open under the site key with that binding. Unseal gives nothing when the key, binding, nonce or
 * tag do not match, so a caller must build exactly the same binding both times.
 */
#include "store/Seal.h"

#include <sodium.h>

namespace store {

Digest Sha256(const Bytes& data)
{
    Digest digest;
    crypto_hash_sha256(digest.data(), data.data(), data.size());
    return digest;
}

Bytes FingerBinding(std::int64_t fingerId, int slot, std::string_view model, const Digest& digest)
{
    // Text fields with a NUL after each, so that no two bindings read the same.
    Bytes binding;
    // Finger 7 in slot 2 gives the fields "7" and "2", each followed by a zero byte, then the 32
    // raw digest bytes.
    for (const std::string& field : {std::string("kelvane-finger"), std::to_string(fingerId),
                                     std::to_string(slot), std::string(model)})
    {
        binding.insert(binding.end(), field.begin(), field.end());
        binding.push_back(0);
    }
    binding.insert(binding.end(), digest.begin(), digest.end());
    return binding;
}

Sealed Seal(const SiteKey& key, const Bytes& plain, const Bytes& binding)
{
    Sealed sealed;
    sealed.nonce.resize(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    // A fresh random nonce for each seal, so sealing the same template twice gives different
    // boxes.
    randombytes_buf(sealed.nonce.data(), sealed.nonce.size());
    sealed.box.resize(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    unsigned long long boxBytes = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.box.data(), &boxBytes, plain.data(), plain.size(),
                                               binding.data(), binding.size(), nullptr,
                                               sealed.nonce.data(), key.bytes());
    // The box's length is set from what libsodium reports: the plain length plus the tag.
    sealed.box.resize(boxBytes);
    return sealed;
}

std::optional<Bytes> Unseal(const SiteKey& key, const Sealed& sealed, const Bytes& binding)
{
    // A nonce of the wrong size or a box shorter than a tag is refused before libsodium is called.
    if (sealed.nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES
        || sealed.box.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES)
        return std::nullopt;
    Bytes plain(sealed.box.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES);
    unsigned long long plainBytes = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &plainBytes, nullptr, sealed.box.data(),
                                                   sealed.box.size(), binding.data(), binding.size(),
                                                   sealed.nonce.data(), key.bytes()) != 0)
        return std::nullopt;
    plain.resize(plainBytes);
    return plain;
}

} // namespace store
