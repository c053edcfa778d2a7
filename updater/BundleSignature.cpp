/*
 * Wraps OpenSSL's EVP calls for Ed25519 keys and signatures and for SHA-256. Keys and digests
 * cross the interface as fixed-size arrays, while SigningKey and Sha256Hasher own their OpenSSL
 * object behind a void pointer, which keeps OpenSSL's types out of the class definitions. Signing
 * and hasher setup throw on failure; reading keys and verifying report it through the return
 * value.
 */
#include "updater/BundleSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace updater {

namespace {

EVP_PKEY* pkey(void* key) {
  return static_cast<EVP_PKEY*>(key);
}

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// The data pointer leads into the BIO's own buffer, so the bytes are copied out before the BIO is
// freed.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

std::string toHex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High half first: 0xa7 gives 10, "a", then 7.
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

std::string keyFingerprint(const PublicKey& key) {
  Sha256Hasher hasher;
  hasher.add(key.data(), key.size());
  const Sha256 digest = hasher.finish();
  // Eight bytes make 16 digits. verify() compares them only after the signature matched, so they
  // name a key and prove nothing by themselves.
  return toHex(digest.data(), 8);
}

std::vector<PublicKey> publicKeysFromPem(std::string_view pem) {
  std::vector<PublicKey> keys;
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return keys;
  while (true) {
    PkeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // Null means that no further block was found or that one could not be decoded; either way the
    // keys gathered so far are returned.
    if (!key) break;
    if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) continue;
    PublicKey raw{};
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &size) == 1 && size == raw.size())
      keys.push_back(raw);
  }
  return keys;
}

SigningKey SigningKey::generate() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (key == nullptr) throw std::runtime_error("Ed25519 key generation failed");
  return SigningKey(key);
}

std::optional<SigningKey> SigningKey::fromPemFile(const std::filesystem::path& file) {
  BioPtr bio(BIO_new_file(file.c_str(), "r"));
  if (!bio) return std::nullopt;
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
  if (key == nullptr) return std::nullopt;
  // Until SigningKey wraps it, the raw pointer has no owner, so a key of another type is freed by
  // hand.
  if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    return std::nullopt;
  }
  return SigningKey(key);
}

SigningKey::SigningKey(SigningKey&& other) noexcept : _key(other._key) {
  other._key = nullptr;
}

SigningKey& SigningKey::operator=(SigningKey&& other) noexcept {
  // Without this test a self-move would free the key and then keep null.
  if (this != &other) {
    EVP_PKEY_free(pkey(_key));
    _key = other._key;
    other._key = nullptr;
  }
  return *this;
}

SigningKey::~SigningKey() {
  // Null after a move, which EVP_PKEY_free accepts.
  EVP_PKEY_free(pkey(_key));
}

PublicKey SigningKey::publicKey() const {
  PublicKey raw{};
  std::size_t size = raw.size();
  EVP_PKEY_get_raw_public_key(pkey(_key), raw.data(), &size);
  return raw;
}

// Throws rather than return a signature that was not fully made. size goes in as 64 and has to
// come back as 64.
Signature SigningKey::sign(std::string_view message) const {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  Signature signature{};
  std::size_t size = signature.size();
  // Ed25519 signs the message itself in one step; there is no separate digest.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey(_key)) != 1 ||
      EVP_DigestSign(ctx.get(), signature.data(), &size,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      size != signature.size())
    throw std::runtime_error("Ed25519 signing failed");
  return signature;
}

std::string SigningKey::privatePem() const {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // No cipher is passed, so the PEM text holds the key unencrypted.
  PEM_write_bio_PrivateKey(bio.get(), pkey(_key), nullptr, nullptr, 0, nullptr, nullptr);
  return bioText(bio.get());
}

std::string SigningKey::publicPem() const {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PUBKEY(bio.get(), pkey(_key));
  return bioText(bio.get());
}

bool verifySignature(const PublicKey& key, std::string_view message, const Signature& signature) {
  PkeyPtr pub(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!pub || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pub.get()) != 1)
    return false;
  // Only 1 means a match; 0 and negative values stand for a mismatch or an error, so the result
  // must not be tested as a plain truth value.
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

Sha256Hasher::Sha256Hasher() : _ctx(EVP_MD_CTX_new()) {
  if (_ctx == nullptr ||
      EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(_ctx), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 unavailable");
}

Sha256Hasher::~Sha256Hasher() {
  EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(_ctx));
}

void Sha256Hasher::add(const void* bytes, std::size_t size) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(_ctx), bytes, size);
}

// Closes the running digest without starting a new one, so a hasher serves one digest and add()
// must not follow.
Sha256 Sha256Hasher::finish() {
  Sha256 digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(_ctx), digest.data(), &size);
  return digest;
}

}  // namespace updater
