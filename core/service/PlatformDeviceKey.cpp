/*
 * Signs with P-256 keys through OpenSSL, keeping the raw private scalar as the source from which
 * the public point and the OpenSSL key object are derived. Generating and restoring both fill the
 * scalar first and then call build(), which checks it and derives the rest; a key is wrapped in a
 * PlatformDeviceKey only after build() succeeds, and its material does not change afterwards.
 * Generating and signing report failure by throwing DeviceKeyError, restoring by returning
 * nullptr.
 */
#include "service/PlatformDeviceKey.h"

#include "service/SHA256Digest.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

namespace tarvik {

namespace {

constexpr std::uint8_t kSoftwareKind = 0x00;
constexpr int kScalarSize = 32;

// Turns an OpenSSL free function into a stateless deleter, so the early returns below release
// whatever was already made. BigNum is paired with BN_clear_free, which zeroes the number before
// releasing it; that matters for the private scalar d.
template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using BigNum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_clear_free>>;
using Group = std::unique_ptr<EC_GROUP, Deleter<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, Deleter<EC_POINT, EC_POINT_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using Signature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;

} // namespace

// The scalar must be filled before build() runs; publicPoint and pkey are usable only once it has
// returned true.
struct PlatformDeviceKey::Private {
    std::array<std::uint8_t, std::size_t(kScalarSize)> scalar{};
    std::vector<std::uint8_t> publicPoint;
    Pkey pkey;

    // OPENSSL_cleanse is not optimised away, as a plain fill just before destruction could be. It
    // also covers a key dropped because build() failed.
    ~Private() { OPENSSL_cleanse(scalar.data(), scalar.size()); }

    // Builds the key from the scalar: checks 0 < d < n, computes the public point.
    bool build() {
        const Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1));
        const BigNum d(BN_bin2bn(scalar.data(), int(scalar.size()), nullptr));
        // With d = 0 the product would be the point at infinity, and values from n upwards only
        // repeat smaller ones: n - 1 is accepted, n is refused.
        if (!group || !d || BN_is_zero(d.get()) ||
            BN_cmp(d.get(), EC_GROUP_get0_order(group.get())) >= 0) {
            return false;
        }
        const Point point(EC_POINT_new(group.get()));
        // The scalar stands in the generator's position and no second point is given, so the
        // result is d times the curve's generator.
        if (!point ||
            EC_POINT_mul(group.get(), point.get(), d.get(), nullptr, nullptr, nullptr) != 1) {
            return false;
        }
        // The uncompressed form is the byte 0x04, then X and Y of 32 bytes each: 1 + 32 + 32 = 65.
        publicPoint.resize(65);
        if (EC_POINT_point2oct(group.get(), point.get(), POINT_CONVERSION_UNCOMPRESSED,
                               publicPoint.data(), publicPoint.size(), nullptr) != 65) {
            return false;
        }
        // The builder refers to d and publicPoint without copying them, so both must stay alive
        // and unchanged until OSSL_PARAM_BLD_to_param below.
        const ParamBuilder builder(OSSL_PARAM_BLD_new());
        if (!builder ||
            OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1",
                                            0) != 1 ||
            OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()) != 1 ||
            OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                             publicPoint.data(), publicPoint.size()) != 1) {
            return false;
        }
        const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
        const PkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
        EVP_PKEY* made = nullptr;
        if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
            EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_KEYPAIR, params.get()) != 1) {
            return false;
        }
        pkey.reset(made);
        return true;
    }
};

PlatformDeviceKey::PlatformDeviceKey(std::unique_ptr<Private> key) : m_key(std::move(key)) {}

PlatformDeviceKey::~PlatformDeviceKey() = default;

std::shared_ptr<const PlatformDeviceKey> PlatformDeviceKey::make() {
    const Pkey generated(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    BIGNUM* raw = nullptr;
    // With raw null, OpenSSL allocates the number and the caller owns it, hence the BigNum wrapped
    // around it next.
    if (!generated || EVP_PKEY_get_bn_param(generated.get(), OSSL_PKEY_PARAM_PRIV_KEY, &raw) != 1) {
        throw DeviceKeyError();
    }
    const BigNum d(raw);
    auto key = std::make_unique<Private>();
    // Padding on the left keeps the scalar at 32 bytes even when its top bytes are zero: a 31-byte
    // value gets one leading 0x00. The generated OpenSSL key is then dropped and build() makes
    // another from the scalar, the same way as for a restored key.
    if (BN_bn2binpad(d.get(), key->scalar.data(), int(key->scalar.size())) != kScalarSize ||
        !key->build()) {
        throw DeviceKeyError();
    }
    return std::shared_ptr<const PlatformDeviceKey>(new PlatformDeviceKey(std::move(key)));
}

std::shared_ptr<const PlatformDeviceKey>
PlatformDeviceKey::restore(std::span<const std::uint8_t> stored) {
    // The form is 1 + 32 = 33 bytes. The length is tested first, so an empty span is not indexed.
    if (stored.size() != std::size_t(1 + kScalarSize) || stored[0] != kSoftwareKind) {
        return nullptr;
    }
    auto key = std::make_unique<Private>();
    std::copy(stored.begin() + 1, stored.end(), key->scalar.begin());
    if (!key->build()) {
        return nullptr;
    }
    return std::shared_ptr<const PlatformDeviceKey>(new PlatformDeviceKey(std::move(key)));
}

std::vector<std::uint8_t> PlatformDeviceKey::publicKey() const {
    return m_key->publicPoint;
}

std::vector<std::uint8_t> PlatformDeviceKey::storedRepresentation() const {
    std::vector<std::uint8_t> stored(1 + m_key->scalar.size());
    stored[0] = kSoftwareKind;
    std::copy(m_key->scalar.begin(), m_key->scalar.end(), stored.begin() + 1);
    return stored;
}

std::vector<std::uint8_t> PlatformDeviceKey::signature(std::string_view bytes) const {
    const DigestContext context(EVP_MD_CTX_new());
    // A DER signature for P-256 takes at most 72 bytes, so 128 is enough. The size passes the
    // capacity in and brings the real length back.
    std::vector<std::uint8_t> der(128);
    std::size_t size = der.size();
    if (!context ||
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, m_key->pkey.get()) != 1 ||
        EVP_DigestSign(context.get(), der.data(), &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1) {
        throw DeviceKeyError();
    }
    // The parser advances the pointer it is given, so it gets a copy of its own.
    const unsigned char* cursor = der.data();
    const Signature parsed(d2i_ECDSA_SIG(nullptr, &cursor, long(size)));
    if (!parsed) {
        throw DeviceKeyError();
    }
    // DER integers vary in length, so r and s are padded to a fixed layout: r in bytes 0 to 31, s
    // in bytes 32 to 63.
    std::vector<std::uint8_t> raw(std::size_t(2 * kScalarSize));
    if (BN_bn2binpad(ECDSA_SIG_get0_r(parsed.get()), raw.data(), kScalarSize) != kScalarSize ||
        BN_bn2binpad(ECDSA_SIG_get0_s(parsed.get()), raw.data() + kScalarSize, kScalarSize) !=
            kScalarSize) {
        throw DeviceKeyError();
    }
    return raw;
}

std::string PlatformDeviceKey::digest(std::string_view bytes) const {
    return SHA256Digest::hex(bytes);
}

DeviceKeyFactory DeviceKeyFactory::platform() {
    return {.make = []() -> DeviceKeyPtr { return PlatformDeviceKey::make(); },
            .restore = [](std::span<const std::uint8_t> stored) -> DeviceKeyPtr {
                return PlatformDeviceKey::restore(stored);
            }};
}

} // namespace tarvik
