/*
 * Turns passwords into salted PBKDF2-HMAC-SHA256 hash texts made of "$", a cost letter, then the
 * salt and the hash encoded in kAlphabet, and checks a typed password against such a text or an
 * older plain one. HashPassword draws a fresh salt each time. PasswordMatches reads the salt and
 * the cost back from the stored text, so changing the cost affects only hashes made afterwards.
 */
#include "storage/Passwords.h"

#include "platform/rtl/Utf.h"

#include <atomic>
#include <cstdint>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace kelbo {
namespace {

// "$" + cost letter + 16 characters of salt (12 bytes) + 40 of hash (30 bytes).
constexpr size_t kSaltBytes = 12;
constexpr size_t kHashBytes = 30;
constexpr char kAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// HashPassword reads this once into a local, so the cost letter it writes and the iterations it
// runs always agree.
std::atomic<int> g_cost{16};

// Three bytes become four characters; the sizes used are multiples of three.
std::u16string Encode(const uint8_t* data, size_t size)
{
    std::u16string out;
    // Trailing bytes that do not fill a group of three are dropped; 12 bytes become 16 characters
    // and 30 bytes become 40.
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint32_t v = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        for (int k = 3; k >= 0; --k)
            out += static_cast<char16_t>(kAlphabet[(v >> (6 * k)) & 63]);
    }
    return out;
}

bool Decode(const std::u16string& text, size_t from, size_t bytes, uint8_t* out)
{
    // Reads four characters for every three bytes without checking the text's length, so callers
    // must check the length first, as IsPasswordHash does.
    for (size_t i = 0; i < bytes / 3; ++i) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t c = text[from + 4 * i + k];
            int index = -1;
            for (int a = 0; a < 64; ++a)
                if (kAlphabet[a] == c)
                    index = a;
            if (index < 0)
                return false;
            v = (v << 6) | static_cast<uint32_t>(index);
        }
        out[3 * i] = uint8_t(v >> 16);
        out[3 * i + 1] = uint8_t(v >> 8);
        out[3 * i + 2] = uint8_t(v);
    }
    return true;
}

bool Derive(const std::u16string& password, const uint8_t* salt, int cost, uint8_t* hash)
{
    const std::string utf8 = rtl::ToUtf8(password);
    // cost is log2 of the iteration count: cost 16 runs 1 << 16 = 65536 iterations.
    return PKCS5_PBKDF2_HMAC(utf8.data(), static_cast<int>(utf8.size()), salt, kSaltBytes, 1 << cost, EVP_sha256(),
                             kHashBytes, hash) == 1;
}

} // namespace

void SetPasswordHashCost(int log2Iterations)
{
    // The clamp keeps the cost letter between 'b' and 'y', the range IsPasswordHash accepts; for
    // example, 30 becomes 24, written as 'y'.
    g_cost = std::max(1, std::min(24, log2Iterations));
}

std::u16string HashPassword(const std::u16string& password)
{
    if (password.empty())
        return std::u16string();
    uint8_t salt[kSaltBytes];
    uint8_t hash[kHashBytes];
    const int cost = g_cost;
    if (RAND_bytes(salt, sizeof salt) != 1 || !Derive(password, salt, cost, hash))
        return std::u16string(); // never store a plain password instead
    std::u16string out = u"$";
    // Cost 16 is written as 'q' ('a' + 16). The whole text is 1 + 1 + 16 + 40 = 58 units, which
    // equals kPasswordHashLength.
    out += static_cast<char16_t>(u'a' + cost);
    out += Encode(salt, sizeof salt);
    out += Encode(hash, sizeof hash);
    return out;
}

bool IsPasswordHash(const std::u16string& stored)
{
    if (stored.size() != kPasswordHashLength || stored[0] != u'$' || stored[1] < u'b' || stored[1] > u'y')
        return false;
    uint8_t scratch[kHashBytes];
    return Decode(stored, 2, kSaltBytes, scratch) && Decode(stored, 2 + 16, kHashBytes, scratch);
}

bool PasswordMatches(const std::u16string& stored, const std::u16string& typed)
{
    if (IsPasswordHash(stored)) {
        uint8_t salt[kSaltBytes], expected[kHashBytes], actual[kHashBytes];
        // The Decode results can be ignored here because IsPasswordHash already decoded these same
        // spans successfully.
        Decode(stored, 2, kSaltBytes, salt);
        Decode(stored, 2 + 16, kHashBytes, expected);
        if (!Derive(typed, salt, stored[1] - u'a', actual))
            return false;
        return CRYPTO_memcmp(expected, actual, kHashBytes) == 0;
    }
    // An older plain password; compared without an early exit.
    if (stored.size() != typed.size())
        return false;
    // diff collects every unit's difference with OR, so it is 0 only when all units match; an
    // empty stored text matches only an empty typed one.
    char16_t diff = 0;
    for (size_t i = 0; i < stored.size(); ++i)
        diff |= static_cast<char16_t>(stored[i] ^ typed[i]);
    return diff == 0;
}

} // namespace kelbo
