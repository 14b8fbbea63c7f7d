// A certificate authority made at test time (P-256), and a server certificate it
// signs, all as PEM text: nothing of it is ever committed.
#pragma once

#include <string>

namespace lumo::test {

struct TestCa {
  std::string ca_cert;      // the root to trust
  std::string server_cert;  // signed by the root, for `server_name`
  std::string server_key;
};

// The server certificate names `server_name` as a DNS name.
TestCa make_test_ca(const std::string& server_name);

}  // namespace lumo::test
