#include "SignFormats.h"

#include <cstring>

namespace qsign {

namespace {

// 1.2.840.10045.2.1 (id-ecPublicKey) and 1.2.840.10045.3.1.7 (prime256v1, P-256).
const uint8_t kEcPublicKeyOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
const uint8_t kP256Oid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};

// The order n of P-256.
const uint8_t kOrder[kScalarSize] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

enum : uint8_t {
  kInteger = 0x02,
  kBitString = 0x03,
  kOctetString = 0x04,
  kOid = 0x06,
  kSequence = 0x30,
  kContext0 = 0xA0,  // [0], constructed
  kContext1 = 0xA1,  // [1], constructed
};

bool Fail(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Reads DER elements in order from a byte range. Lengths must be definite and minimal; nothing
// is read past the range.
class DerReader {
 public:
  DerReader() = default;
  DerReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  bool AtEnd() const { return p_ == end_; }
  bool Peek(uint8_t tag) const { return p_ != end_ && *p_ == tag; }
  const uint8_t* data() const { return p_; }
  size_t size() const { return static_cast<size_t>(end_ - p_); }
  bool Equals(const uint8_t* bytes, size_t n) const {
    return size() == n && std::memcmp(p_, bytes, n) == 0;
  }

  // The next element, which must carry `tag`: its content goes to `content`.
  bool Read(uint8_t tag, DerReader* content) {
    if (size() < 2 || p_[0] != tag) return false;
    size_t length = p_[1];
    const uint8_t* q = p_ + 2;
    if (length & 0x80) {
      const size_t count = length & 0x7F;
      if (count == 0 || count > 2 || static_cast<size_t>(end_ - q) < count || q[0] == 0) {
        return false;
      }
      length = 0;
      for (size_t i = 0; i < count; ++i) length = (length << 8) | q[i];
      if (length < 0x80) return false;  // the short form would have done
      q += count;
    }
    if (static_cast<size_t>(end_ - q) < length) return false;
    *content = DerReader(q, length);
    p_ = q + length;
    return true;
  }

  // A small non-negative INTEGER (a version number).
  bool ReadSmallInteger(int* value) {
    DerReader content;
    if (!Read(kInteger, &content) || content.size() != 1 || (content.p_[0] & 0x80)) return false;
    *value = content.p_[0];
    return true;
  }

 private:
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
};

void AppendTlv(std::vector<uint8_t>* out, uint8_t tag, const std::vector<uint8_t>& content) {
  const size_t n = content.size();
  out->push_back(tag);
  if (n >= 0x100) {
    out->push_back(0x82);
    out->push_back(static_cast<uint8_t>(n >> 8));
  } else if (n >= 0x80) {
    out->push_back(0x81);
  }
  out->push_back(static_cast<uint8_t>(n));
  out->insert(out->end(), content.begin(), content.end());
}

std::vector<uint8_t> Tlv(uint8_t tag, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> out;
  AppendTlv(&out, tag, content);
  return out;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<uint8_t> Bytes(const uint8_t* data, size_t size) {
  return std::vector<uint8_t>(data, data + size);
}

std::vector<uint8_t> AlgorithmDer() {
  return Tlv(kSequence, Concat({Tlv(kOid, Bytes(kEcPublicKeyOid, sizeof kEcPublicKeyOid)),
                                Tlv(kOid, Bytes(kP256Oid, sizeof kP256Oid))}));
}

// BIT STRING content of an uncompressed point: no unused bits, 0x04, X, Y.
std::vector<uint8_t> PointBits(const PublicKey& key) {
  std::vector<uint8_t> bits(2 + 2 * kScalarSize);
  bits[1] = 0x04;
  std::memcpy(&bits[2], key.x, kScalarSize);
  std::memcpy(&bits[2 + kScalarSize], key.y, kScalarSize);
  return bits;
}

bool ReadCurve(DerReader* from, std::string* why) {
  if (from->Peek(kSequence)) {
    return Fail(why, "explicit curve parameters are not supported: use the named curve P-256");
  }
  DerReader curve;
  if (!from->Read(kOid, &curve)) return Fail(why, "damaged EC curve parameters");
  if (!curve.Equals(kP256Oid, sizeof kP256Oid)) {
    return Fail(why, "an EC key on another curve: the update key must be on P-256");
  }
  return true;
}

// AlgorithmIdentifier { id-ecPublicKey, prime256v1 }.
bool ReadAlgorithm(DerReader* from, std::string* why) {
  DerReader algorithm, oid;
  if (!from->Read(kSequence, &algorithm) || !algorithm.Read(kOid, &oid)) {
    return Fail(why, "damaged key algorithm identifier");
  }
  if (!oid.Equals(kEcPublicKeyOid, sizeof kEcPublicKeyOid)) {
    return Fail(why, "not an EC key: the update key must be ECDSA on P-256");
  }
  if (!ReadCurve(&algorithm, why)) return false;
  return algorithm.AtEnd() || Fail(why, "damaged EC curve parameters");
}

bool ReadPoint(const DerReader& bits, PublicKey* key, std::string* why) {
  const uint8_t* p = bits.data();
  if (bits.size() >= 2 && p[0] == 0 && (p[1] == 0x02 || p[1] == 0x03)) {
    return Fail(why, "compressed public key points are not supported");
  }
  if (bits.size() != 2 + 2 * kScalarSize || p[0] != 0 || p[1] != 0x04) {
    return Fail(why, "damaged public key point");
  }
  std::memcpy(key->x, p + 2, kScalarSize);
  std::memcpy(key->y, p + 2 + kScalarSize, kScalarSize);
  return true;
}

// SEC1 ECPrivateKey, from after its version (which the caller has read).
bool ReadSec1Body(DerReader* body, PrivateKey* key, std::string* why) {
  DerReader d;
  if (!body->Read(kOctetString, &d) || d.size() == 0 || d.size() > kScalarSize) {
    return Fail(why, "damaged private key value");
  }
  std::memset(key->d, 0, kScalarSize);
  std::memcpy(key->d + kScalarSize - d.size(), d.data(), d.size());
  if (!IsValidScalar(key->d)) return Fail(why, "the private key value is out of range");
  DerReader field;
  if (body->Read(kContext0, &field)) {
    if (!ReadCurve(&field, why)) return false;
    if (!field.AtEnd()) return Fail(why, "damaged EC curve parameters");
  }
  key->hasPublic = false;
  if (body->Read(kContext1, &field)) {
    DerReader bits;
    if (!field.Read(kBitString, &bits) || !field.AtEnd()) return Fail(why, "damaged public key");
    if (!ReadPoint(bits, &key->publicKey, why)) return false;
    key->hasPublic = true;
  }
  return body->AtEnd() || Fail(why, "damaged private key (unexpected fields)");
}

bool ReadPkcs8Body(DerReader* body, PrivateKey* key, std::string* why) {
  if (!ReadAlgorithm(body, why)) return false;
  DerReader octets, inner, attributes, outerPublic;
  if (!body->Read(kOctetString, &octets) || !octets.Read(kSequence, &inner) || !octets.AtEnd()) {
    return Fail(why, "damaged private key");
  }
  int version = -1;
  if (!inner.ReadSmallInteger(&version) || version != 1) {
    return Fail(why, "damaged private key (not a SEC1 EC private key)");
  }
  if (!ReadSec1Body(&inner, key, why)) return false;
  body->Read(kContext0, &attributes);                       // optional, of no use here
  if (body->Read(0x81, &outerPublic) && !key->hasPublic) {  // [1] publicKey of version 1
    if (!ReadPoint(outerPublic, &key->publicKey, why)) return false;
    key->hasPublic = true;
  }
  return body->AtEnd() || Fail(why, "damaged private key (unexpected fields)");
}

// An INTEGER of r or s: positive, minimal, at most 32 bytes of value, in 1 .. n-1.
bool ReadScalarInteger(DerReader* from, uint8_t (&out)[kScalarSize]) {
  DerReader content;
  if (!from->Read(kInteger, &content) || content.size() == 0) return false;
  const uint8_t* p = content.data();
  size_t n = content.size();
  if (p[0] & 0x80) return false;                           // negative
  if (n > 1 && p[0] == 0 && !(p[1] & 0x80)) return false;  // not minimal
  if (p[0] == 0 && n > 1) {
    ++p;
    --n;
  }
  if (n > kScalarSize) return false;
  std::memset(out, 0, kScalarSize);
  std::memcpy(out + kScalarSize - n, p, n);
  return IsValidScalar(out);
}

std::vector<uint8_t> MinimalInteger(const uint8_t* value) {
  size_t skip = 0;
  while (skip + 1 < kScalarSize && value[skip] == 0) ++skip;
  std::vector<uint8_t> content;
  if (value[skip] & 0x80) content.push_back(0);
  content.insert(content.end(), value + skip, value + kScalarSize);
  return Tlv(kInteger, content);
}

// ---- Base64 and PEM ----------------------------------------------------------------------

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strict Base64 with blanks anywhere: padding only at the end, unused bits zero, so that
// every accepted text is the one encoding of its bytes.
bool DecodeBase64(const char* text, size_t size, std::vector<uint8_t>* out) {
  out->clear();
  uint32_t bits = 0;
  int count = 0;  // characters of the current group
  int padding = 0;
  bool finished = false;  // a padded group has ended the data
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (IsBlank(c)) continue;
    if (finished) return false;
    if (c == '=') {
      if (count < 2) return false;
      ++padding;
      bits <<= 6;
    } else {
      const int v = Base64Value(c);
      if (v < 0 || padding > 0) return false;
      bits = (bits << 6) | static_cast<uint32_t>(v);
    }
    if (++count < 4) continue;
    out->push_back(static_cast<uint8_t>(bits >> 16));
    if (padding < 2) out->push_back(static_cast<uint8_t>(bits >> 8));
    if (padding < 1) out->push_back(static_cast<uint8_t>(bits));
    if ((padding == 1 && (bits & 0xFF) != 0) || (padding == 2 && (bits & 0xFFFF) != 0)) {
      return false;
    }
    finished = padding > 0;
    count = 0;
    bits = 0;
  }
  return count == 0;
}

std::string EncodeBase64Lines(const std::vector<uint8_t>& data) {
  std::string out;
  size_t line = 0;
  for (size_t i = 0; i < data.size(); i += 3) {
    const size_t n = data.size() - i < 3 ? data.size() - i : 3;
    uint32_t v = static_cast<uint32_t>(data[i]) << 16;
    if (n > 1) v |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (n > 2) v |= data[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += n > 1 ? kBase64[(v >> 6) & 63] : '=';
    out += n > 2 ? kBase64[v & 63] : '=';
    line += 4;
    if (line == 64) {
      out += '\n';
      line = 0;
    }
  }
  if (line > 0) out += '\n';
  return out;
}

// Where a line "-----BEGIN label-----" starts, or npos.
size_t FindBegin(const std::string& text, const std::string& marker) {
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
    if (at == 0 || text[at - 1] == '\n') return at;
  }
  return std::string::npos;
}

bool HasBlock(const std::string& text, const char* label) {
  return FindBegin(text, std::string("-----BEGIN ") + label + "-----") != std::string::npos;
}

}  // namespace

bool IsValidScalar(const uint8_t (&value)[kScalarSize]) {
  bool zero = true;
  for (uint8_t b : value) zero = zero && b == 0;
  if (zero) return false;
  return std::memcmp(value, kOrder, kScalarSize) < 0;
}

bool ParsePem(const std::string& text, const char* label, std::vector<uint8_t>* der,
              std::string* why) {
  const std::string begin = std::string("-----BEGIN ") + label + "-----";
  const std::string end = std::string("-----END ") + label + "-----";
  const size_t at = FindBegin(text, begin);
  if (at == std::string::npos) {
    if (why) *why = "no " + begin + " block";
    return false;
  }
  const size_t body = at + begin.size();
  const size_t stop = text.find(end, body);
  if (stop == std::string::npos) {
    if (why) *why = "the " + std::string(label) + " block has no end line";
    return false;
  }
  if (!IsBlank(text[body])) return Fail(why, "damaged PEM begin line");
  if (!DecodeBase64(text.data() + body, stop - body, der) || der->empty()) {
    if (why) *why = "damaged Base64 in the " + std::string(label) + " block";
    return false;
  }
  return true;
}

std::string EncodePem(const char* label, const std::vector<uint8_t>& der) {
  return std::string("-----BEGIN ") + label + "-----\n" + EncodeBase64Lines(der) + "-----END " +
         label + "-----\n";
}

bool ParsePublicKeyDer(const uint8_t* der, size_t size, PublicKey* key, std::string* why) {
  DerReader all(der, size), spki, bits;
  if (!all.Read(kSequence, &spki) || !all.AtEnd()) {
    return Fail(why, "not a DER public key (SubjectPublicKeyInfo)");
  }
  if (!ReadAlgorithm(&spki, why)) return false;
  if (!spki.Read(kBitString, &bits) || !spki.AtEnd()) return Fail(why, "damaged public key");
  return ReadPoint(bits, key, why);
}

std::vector<uint8_t> EncodePublicKeyDer(const PublicKey& key) {
  return Tlv(kSequence, Concat({AlgorithmDer(), Tlv(kBitString, PointBits(key))}));
}

bool ParsePrivateKeyDer(const uint8_t* der, size_t size, PrivateKey* key, std::string* why) {
  DerReader all(der, size), body;
  int version = -1;
  if (!all.Read(kSequence, &body) || !all.AtEnd() || !body.ReadSmallInteger(&version)) {
    return Fail(why, "not a DER private key");
  }
  if (body.Peek(kSequence)) {  // PKCS#8: version, then the algorithm
    if (version > 1) return Fail(why, "unknown PKCS#8 version");
    return ReadPkcs8Body(&body, key, why);
  }
  if (version != 1 || !body.Peek(kOctetString)) return Fail(why, "not a DER private key");
  return ReadSec1Body(&body, key, why);
}

std::vector<uint8_t> EncodePrivateKeyDer(const PrivateKey& key) {
  std::vector<uint8_t> sec1 =
      Concat({Tlv(kInteger, {1}), Tlv(kOctetString, Bytes(key.d, kScalarSize))});
  if (key.hasPublic) {
    const std::vector<uint8_t> point = Tlv(kContext1, Tlv(kBitString, PointBits(key.publicKey)));
    sec1.insert(sec1.end(), point.begin(), point.end());
  }
  return Tlv(kSequence,
             Concat({Tlv(kInteger, {0}), AlgorithmDer(), Tlv(kOctetString, Tlv(kSequence, sec1))}));
}

bool ReadPublicKeyPem(const std::string& pem, PublicKey* key, std::string* why) {
  std::vector<uint8_t> der;
  if (!HasBlock(pem, "PUBLIC KEY") &&
      (HasBlock(pem, "PRIVATE KEY") || HasBlock(pem, "EC PRIVATE KEY"))) {
    return Fail(why, "this is a private key; checking takes the public key (update-key.pub.pem)");
  }
  if (!ParsePem(pem, "PUBLIC KEY", &der, why)) return false;
  return ParsePublicKeyDer(der.data(), der.size(), key, why);
}

bool ReadPrivateKeyPem(const std::string& pem, PrivateKey* key, std::string* why) {
  std::vector<uint8_t> der;
  if (HasBlock(pem, "ENCRYPTED PRIVATE KEY") ||
      pem.find("Proc-Type: 4,ENCRYPTED") != std::string::npos) {
    return Fail(why,
                "the private key is encrypted; write it unencrypted with "
                "'openssl pkey -in KEY -out PLAIN.pem'");
  }
  const char* label = HasBlock(pem, "PRIVATE KEY")      ? "PRIVATE KEY"
                      : HasBlock(pem, "EC PRIVATE KEY") ? "EC PRIVATE KEY"
                                                        : nullptr;
  if (!label) {
    if (HasBlock(pem, "PUBLIC KEY")) {
      return Fail(why, "this is a public key; signing takes the private key (update-key.pem)");
    }
    return Fail(why, "no -----BEGIN PRIVATE KEY----- block");
  }
  if (!ParsePem(pem, label, &der, why)) return false;
  const bool ok = ParsePrivateKeyDer(der.data(), der.size(), key, why);
  std::fill(der.begin(), der.end(), 0);
  return ok;
}

std::string WritePublicKeyPem(const PublicKey& key) {
  return EncodePem("PUBLIC KEY", EncodePublicKeyDer(key));
}

std::string WritePrivateKeyPem(const PrivateKey& key) {
  std::vector<uint8_t> der = EncodePrivateKeyDer(key);
  std::string pem = EncodePem("PRIVATE KEY", der);
  std::fill(der.begin(), der.end(), 0);
  return pem;
}

bool SignatureFromDer(const uint8_t* der, size_t size, uint8_t (&rs)[kRawSignatureSize],
                      std::string* why) {
  DerReader all(der, size), sequence;
  uint8_t r[kScalarSize], s[kScalarSize];
  if (!all.Read(kSequence, &sequence) || !all.AtEnd() || !ReadScalarInteger(&sequence, r) ||
      !ReadScalarInteger(&sequence, s) || !sequence.AtEnd()) {
    return Fail(why, "not a DER ECDSA P-256 signature");
  }
  std::memcpy(rs, r, kScalarSize);
  std::memcpy(rs + kScalarSize, s, kScalarSize);
  return true;
}

std::vector<uint8_t> SignatureToDer(const uint8_t (&rs)[kRawSignatureSize]) {
  return Tlv(kSequence, Concat({MinimalInteger(rs), MinimalInteger(rs + kScalarSize)}));
}

}  // namespace qsign
