// Keys and signatures as OpenSSL writes them, read and checked by our formats and the
// platform's ECDSA (OpenSSL natively, CNG under Wine); our own keys and signatures back again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Sign.h"

using namespace qsign;

namespace {

// Made with: openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 (and the
// conversions named below), then openssl dgst -sha256 -sign on kMessage.
const char kPrivatePkcs8[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg9iIlEOZEbopWR4mL\n"
    "C9jjmaJe6Jyu2dpzd+FYML/uhs2hRANCAAQRZsGRL/sXx1/KgGQHS50EbrDljBRY\n"
    "uhCC/8rr6e4zWwhkoNYLwNZFZycgWnMrgBjmcf0YyacTIZE2MjPMKZUi\n"
    "-----END PRIVATE KEY-----\n";
const char kPrivateSec1[] =  // openssl ec
    "-----BEGIN EC PRIVATE KEY-----\r\n"
    "MHcCAQEEIPYiJRDmRG6KVkeJiwvY45miXuicrtnac3fhWDC/7obNoAoGCCqGSM49\r\n"
    "AwEHoUQDQgAEEWbBkS/7F8dfyoBkB0udBG6w5YwUWLoQgv/K6+nuM1sIZKDWC8DW\r\n"
    "RWcnIFpzK4AY5nH9GMmnEyGRNjIzzCmVIg==\r\n"
    "-----END EC PRIVATE KEY-----\r\n";
const char kPublic[] =
    "Key for tests\n"
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEEWbBkS/7F8dfyoBkB0udBG6w5YwU\n"
    "WLoQgv/K6+nuM1sIZKDWC8DWRWcnIFpzK4AY5nH9GMmnEyGRNjIzzCmVIg==\n"
    "-----END PUBLIC KEY-----\n";
const char kOtherPublic[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEyAgOujpBAGqxlXWGDxkIpxikiEHA\n"
    "rV8Tw8XHGyZDAjafre23xBETwzIGqd1MkbgPDpHkYFVsnt1SG1cjfxhb1g==\n"
    "-----END PUBLIC KEY-----\n";
const char kMessage[] = "quenda update package";
const char kSignatureHex[] =
    "3046022100baa1890b8be5acf05657484d957023bb5695df7a20d787fbb172c445a249aa6a022100c8ebda0d56"
    "241ce4e43b197a26b5ea8ff67ebdbd7b91dca33543e604498979ae";

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

bool Verify(const std::string& pem, std::string message, const std::vector<uint8_t>& signature,
            std::string* why) {
  return VerifyPackageSignature(pem, Bytes(message.c_str()), message.size(), signature, why);
}

}  // namespace

TEST(SignTest, OpenSslSignatureIsCheckedByThePlatform) {
  const std::vector<uint8_t> signature = FromHex(kSignatureHex);
  std::string why;
  EXPECT_TRUE(Verify(kPublic, kMessage, signature, &why)) << why;

  std::string changed = kMessage;
  changed[3] ^= 1;
  EXPECT_FALSE(Verify(kPublic, changed, signature, &why));
  EXPECT_EQ(why, "the signature does not match the package and key");
  EXPECT_FALSE(Verify(kOtherPublic, kMessage, signature, &why));
  EXPECT_EQ(why, "the signature does not match the package and key");
  std::vector<uint8_t> flipped = signature;
  flipped[40] ^= 0x10;
  EXPECT_FALSE(Verify(kPublic, kMessage, flipped, &why));
}

// What comes from outside and must be refused, each with the reason a user can act on.
TEST(SignTest, RefusesKeysAndSignaturesItCanNotUse) {
  const std::vector<uint8_t> good = FromHex(kSignatureHex);
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<uint8_t> nonMinimal = good;  // r = 0x00 0x00 0xba... (two leading zeros)
  nonMinimal.insert(nonMinimal.begin() + 4, 0x00);
  nonMinimal[1] += 1;
  nonMinimal[3] += 1;
  const std::vector<uint8_t> zero = FromHex("3006020100020101");
  const std::vector<uint8_t> order = FromHex(  // r = n
      "3026022100ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551020101");

  struct Case {
    const char* name;
    std::string pem;
    std::vector<uint8_t> signature;
    const char* reason;
  } cases[] = {
      {"P-384 key",
       "-----BEGIN PUBLIC KEY-----\n"
       "MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAERc7Rh+wjezWPnxnvnHPsfnEx7IXP360V\n"
       "D5f3AkxhB8gX/MVRmFdDTtKwFopptX65wE9GujmPwn6m7b8Z8S+NPOb0oRHxHyb3\n"
       "ICWvJhvlUPzM4DX0bwrmibN17Fe894Gx\n-----END PUBLIC KEY-----\n",
       good, "another curve"},
      {"Ed25519 key",
       "-----BEGIN PUBLIC KEY-----\n"
       "MCowBQYDK2VwAyEAXKYV07c2+0jxWQuGklYOwNtx+pYu/vOeje7saUf3GH8=\n-----END PUBLIC KEY-----\n",
       good, "not an EC key"},
      {"compressed point",
       "-----BEGIN PUBLIC KEY-----\n"
       "MDkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDIgACEWbBkS/7F8dfyoBkB0udBG6w5YwU\n"
       "WLoQgv/K6+nuM1s=\n-----END PUBLIC KEY-----\n",
       good, "compressed"},
      {"private key given", kPrivatePkcs8, good, "this is a private key"},
      {"no end line", std::string(kPublic).substr(0, 120), good, "no end line"},
      {"damaged Base64", std::string(kPublic).replace(50, 1, "*"), good, "damaged Base64"},
      {"no block", "hello", good, "no -----BEGIN PUBLIC KEY----- block"},
      {"empty signature", kPublic, {}, "empty"},
      {"trailing byte", kPublic, trailing, "not a DER ECDSA P-256 signature"},
      {"non-minimal integer", kPublic, nonMinimal, "not a DER ECDSA P-256 signature"},
      {"r = 0", kPublic, zero, "not a DER ECDSA P-256 signature"},
      {"r = n", kPublic, order, "not a DER ECDSA P-256 signature"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(Verify(c.pem, kMessage, c.signature, &why)) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

TEST(SignTest, ReadsOpenSslPrivateKeysAndWritesThemBackAlike) {
  PrivateKey pkcs8, sec1;
  std::string why;
  ASSERT_TRUE(ReadPrivateKeyPem(kPrivatePkcs8, &pkcs8, &why)) << why;
  ASSERT_TRUE(ReadPrivateKeyPem(kPrivateSec1, &sec1, &why)) << why;
  EXPECT_EQ(0, std::memcmp(pkcs8.d, sec1.d, kScalarSize));
  ASSERT_TRUE(pkcs8.hasPublic && sec1.hasPublic);
  // Our PKCS#8 is byte for byte what OpenSSL wrote, and so is the public key.
  EXPECT_EQ(WritePrivateKeyPem(pkcs8), kPrivatePkcs8);
  EXPECT_EQ(WritePublicKeyPem(sec1.publicKey), std::string(kPublic).substr(14));

  const std::string encrypted =
      "-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIHsMFcGCSqGSIb3DQEFDTBK\n"
      "-----END ENCRYPTED PRIVATE KEY-----\n";
  EXPECT_FALSE(ReadPrivateKeyPem(encrypted, &sec1, &why));
  EXPECT_NE(why.find("encrypted"), std::string::npos) << why;
  EXPECT_FALSE(ReadPrivateKeyPem(kPublic, &sec1, &why));
  EXPECT_NE(why.find("this is a public key"), std::string::npos) << why;
}

TEST(SignTest, DerSignaturesRoundTripWithMinimalIntegers) {
  uint8_t rs[kRawSignatureSize] = {};
  rs[31] = 1;     // r = 1: one byte
  rs[32] = 0x80;  // s with its top bit set: a leading zero byte
  const std::vector<uint8_t> der = SignatureToDer(rs);
  EXPECT_EQ(der.size(), 2u + 3u + 35u);
  uint8_t back[kRawSignatureSize];
  std::string why;
  ASSERT_TRUE(SignatureFromDer(der.data(), der.size(), back, &why)) << why;
  EXPECT_EQ(0, std::memcmp(rs, back, sizeof rs));
}

// A key made by the platform signs a file of a few MiB (hashed in pieces) and the signature
// checks from the file and from memory; the SHA-256 of the platform matches a known value.
TEST(SignTest, GeneratedKeySignsAFileHashedInPieces) {
  Sha256 sha;
  sha.Update("ab", 2);
  sha.Update("c", 1);
  uint8_t digest[kDigestSize];
  ASSERT_TRUE(sha.Finish(digest));
  EXPECT_EQ(std::vector<uint8_t>(digest, digest + kDigestSize),
            FromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

  std::string data(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + (i >> 12));
  std::FILE* f = std::fopen("sign_test_package.bin", "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  std::fclose(f);
#ifdef _WIN32
  const PathString path = L"sign_test_package.bin";
#else
  const PathString path = "sign_test_package.bin";
#endif

  PrivateKey key;
  std::string why;
  ASSERT_TRUE(GenerateKey(&key, &why)) << why;
  std::vector<uint8_t> signature;
  ASSERT_TRUE(SignPackageFile(WritePrivateKeyPem(key), path, &signature, &why)) << why;
  const std::string pem = WritePublicKeyPem(key.publicKey);
  uint64_t seen = 0;
  EXPECT_TRUE(VerifyPackageSignature(pem, path, signature, &why, [&](uint64_t done, uint64_t) {
    seen = done;
    return true;
  })) << why;
  EXPECT_EQ(seen, data.size());
  EXPECT_TRUE(Verify(pem, data, signature, &why)) << why;
  data.back() ^= 1;
  EXPECT_FALSE(Verify(pem, data, signature, &why));
  std::remove("sign_test_package.bin");
}
