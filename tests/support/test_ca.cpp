/*
 * Builds a short-lived certificate chain in memory with OpenSSL and returns it as PEM text. A
 * self-signed root is made first, because the server certificate takes its issuer name from it and
 * is signed with its key. The root's private key is not returned, so nothing more can be signed by
 * that root afterwards.
 */
#include "support/test_ca.hpp"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace lumo::test {

namespace {

// One deleter with an overload per OpenSSL type, so that Owned works for keys, certificates and
// BIOs alike.
struct Free {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

Owned<EVP_PKEY> p256() {
  Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("EVP_EC_gen");
  return key;
}

void name(X509_NAME* n, const std::string& cn) {
  X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
}

void extend(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("X509V3_EXT_conf_nid");
  // X509_add_ext stores a copy, so ext is still owned here and must be freed.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

Owned<X509> certificate(EVP_PKEY* key, const std::string& cn, X509* issuer, long serial) {
  Owned<X509> cert(X509_new());
  // The value 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago, which tolerates a slightly slow clock, until a day from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  name(X509_get_subject_name(cert.get()), cn);
  // The subject must be set before this: without an issuer the certificate names itself as its
  // issuer.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer ? issuer : cert.get()));
  return cert;
}

template <typename F>
std::string pem(F write) {
  Owned<BIO> bio(BIO_new(BIO_s_mem()));
  write(bio.get());
  char* data = nullptr;
  // The BIO keeps the buffer and adds no terminator, so the string copies n bytes before bio is
  // freed.
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

TestCa make_test_ca(const std::string& server_name) {
  auto ca_key = p256();
  auto ca = certificate(ca_key.get(), "lumo test CA", nullptr, 1);
  extend(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  extend(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The signature covers the extensions, so they must all be added before signing.
  X509_sign(ca.get(), ca_key.get(), EVP_sha256());

  auto key = p256();
  auto server = certificate(key.get(), server_name, ca.get(), 2);
  extend(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  extend(server.get(), ca.get(), NID_subject_alt_name, ("DNS:" + server_name).c_str());
  extend(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  X509_sign(server.get(), ca_key.get(), EVP_sha256());

  TestCa out;
  out.ca_cert = pem([&](BIO* b) { PEM_write_bio_X509(b, ca.get()); });
  out.server_cert = pem([&](BIO* b) { PEM_write_bio_X509(b, server.get()); });
  out.server_key = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  return out;
}

}  // namespace lumo::test
