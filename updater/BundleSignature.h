// The keys and the signature that make a bundle ours: every bundle carries a manifest of its
// files, signed with Ed25519, and Velupdate installs a bundle only when one of the public
// keys built into it made that signature. The private key never enters the program or the
// repository; it signs on the release machine through tools/bundlesign.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;
using Sha256 = std::array<std::uint8_t, 32>;

// Lower-case hexadecimal of bytes.
std::string toHex(const std::uint8_t* bytes, std::size_t size);
template <std::size_t N>
std::string toHex(const std::array<std::uint8_t, N>& bytes) {
  return toHex(bytes.data(), N);
}

// The name a manifest gives its signing key by: the first 8 bytes of the key's SHA-256, in hex.
std::string keyFingerprint(const PublicKey& key);

// Every public key found in PEM text ("-----BEGIN PUBLIC KEY-----" blocks holding Ed25519
// keys); blocks of other kinds are skipped.
std::vector<PublicKey> publicKeysFromPem(std::string_view pem);

// A private Ed25519 key held in memory for signing; move-only.
class SigningKey {
public:
  // A new random key (the tests' throw-away keys).
  static SigningKey generate();
  // The key of a PEM private-key file; none when the file cannot be read or holds no Ed25519 key.
  static std::optional<SigningKey> fromPemFile(const std::filesystem::path& file);

  SigningKey(SigningKey&& other) noexcept;
  SigningKey& operator=(SigningKey&& other) noexcept;
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;
  ~SigningKey();

  PublicKey publicKey() const;
  Signature sign(std::string_view message) const;
  // PEM texts of the private key and of its public key.
  std::string privatePem() const;
  std::string publicPem() const;

private:
  explicit SigningKey(void* key) : _key(key) {}
  void* _key = nullptr;  // EVP_PKEY
};

// True when the signature over message was made with the private half of key.
bool verifySignature(const PublicKey& key, std::string_view message, const Signature& signature);

// Incremental SHA-256.
class Sha256Hasher {
public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;
  void add(const void* bytes, std::size_t size);
  Sha256 finish();

private:
  void* _ctx;  // EVP_MD_CTX
};

}  // namespace updater
