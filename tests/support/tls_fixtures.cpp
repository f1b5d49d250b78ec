/*
 * Runs the openssl program to make two CAs and one server certificate per kind, and starts a
 * Python TLS peer that presents one of them. The set is made by the first call of
 * TestCertificates::Get(), which TrustTestCa and TlsEchoServer both go through, and its temporary
 * directory is removed when the process exits normally. Failures of openssl are kept as text, not
 * thrown: the first one leaves caFile() empty, and TlsEchoServer then starts nothing. TrustTestCa
 * changes the environment of the whole process, so it must exist before the TLS contexts that are
 * to trust the test CA.
 */
#include "tests/support/tls_fixtures.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace ftptest {
namespace {

// The pointers refer to the strings in args, so args must outlive the result and stay unchanged.
// The closing null is the end mark posix_spawn needs.
std::vector<char*> argv(const std::vector<std::string>& args) {
  std::vector<char*> v;
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

// The names double as the base names of the files in the certificate directory, so the
// constructor, pemFile() and sha256() agree on them through this function.
const char* kindName(TestCertificates::Kind kind) {
  switch (kind) {
    case TestCertificates::Kind::Trusted: return "trusted";
    case TestCertificates::Kind::UnknownCa: return "unknown_ca";
    case TestCertificates::Kind::WrongHost: return "wrong_host";
    case TestCertificates::Kind::Expired: return "expired";
  }
  return "";
}

}  // namespace

int RunQuietly(const std::vector<std::string>& args, std::string* output) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The copies dup2 makes on 1 and 2 don't
  // inherit the flag and stay open there.
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  pid_t pid = -1;
  auto v = argv(args);
  int rc = posix_spawnp(&pid, v[0], &actions, nullptr, v.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  // Reads to EOF before waiting for the child: one that filled the pipe while the parent sat in
  // waitpid() would block for good. EOF can come only because the parent has already closed its
  // own write end.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  if (output) *output = out;
  // Checked this late so that the pipe is closed on both paths. After a failed spawn no writer is
  // left and the loop above ends at once.
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, the same as one that could not be started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const TestCertificates& TestCertificates::Get() {
  // A function-local static is built once, even when several threads make the first call together.
  static TestCertificates made;
  return made;
}

TestCertificates::TestCertificates() {
  char tmpl[] = "/tmp/ferrix-certs-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    error_ = "mkdtemp failed";
    return;
  }
  // mkdtemp() has replaced the X's in tmpl with the real name. It creates the directory with mode
  // 0700, hence the chmod that follows.
  dir_ = tmpl;
  ::chmod(dir_.c_str(), 0755);  // vsftpd reads the files as root, pyftpdlib as us
  const std::string d = dir_ + "/";
  auto run = [&](std::vector<std::string> args) {
    std::string out;
    args.insert(args.begin(), "openssl");
    // Later commands still run after a failure, but only the first error is kept, since those
    // after it may merely follow from it. args[1] is the openssl subcommand, now that the program
    // name stands in front.
    if (RunQuietly(args, &out) != 0 && error_.empty()) error_ = "openssl " + args[1] + " failed: " + out;
  };
  auto newKey = [&](const std::string& name) {
    run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out", d + name + ".key"});
  };
  auto makeCa = [&](const std::string& name, const std::string& cn) {
    newKey(name);
    run({"req", "-x509", "-new", "-key", d + name + ".key", "-out", d + name + ".pem", "-days", "3650", "-subj",
         "/CN=" + cn, "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=keyCertSign,cRLSign"});
  };
  makeCa("ca", "Ferrix Test CA");
  makeCa("other_ca", "Untrusted Test CA");
  struct Leaf {
    Kind kind;
    const char* ca;
    const char* san;
    const char* days;
  };
  // Each bad kind differs from Trusted in one respect, so a refused handshake has one cause:
  // UnknownCa in the signer, WrongHost in the names, Expired in the days, where -1 puts the end
  // date in the past.
  const Leaf leaves[] = {
      {Kind::Trusted, "ca", "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost", "825"},
      {Kind::UnknownCa, "other_ca", "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost", "825"},
      {Kind::WrongHost, "ca", "subjectAltName=DNS:ftp.elsewhere.invalid", "825"},
      {Kind::Expired, "ca", "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost", "-1"},
  };
  for (const Leaf& leaf : leaves) {
    const std::string name = kindName(leaf.kind);
    newKey(name);
    // The extensions go through a file given to the signing step, because "x509 -req" does not
    // take them over from the request by default.
    const std::string ext = d + name + ".ext";
    if (FILE* f = std::fopen(ext.c_str(), "w")) {
      std::fprintf(f, "%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n", leaf.san);
      std::fclose(f);
    }
    run({"req", "-new", "-key", d + name + ".key", "-out", d + name + ".csr", "-subj",
         "/O=Ferrix Tests/CN=" + name + " server"});
    // The serials run from 100 for Trusted to 103 for Expired, so no two certificates of one CA
    // share a number and openssl needs no serial file.
    run({"x509", "-req", "-in", d + name + ".csr", "-CA", d + leaf.ca + ".pem", "-CAkey", d + leaf.ca + ".key",
         "-set_serial", std::to_string(100 + static_cast<int>(leaf.kind)), "-days", leaf.days, "-extfile", ext,
         "-out", d + name + ".crt"});
    // The certificate comes first and its key second in the joined PEM file.
    std::string joined;
    for (const char* part : {".crt", ".key"}) {
      if (FILE* f = std::fopen((d + name + part).c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) joined.append(buf, n);
        std::fclose(f);
      }
    }
    if (FILE* f = std::fopen((d + name + ".pem").c_str(), "w")) {
      std::fwrite(joined.data(), 1, joined.size(), f);
      std::fclose(f);
    }
    ::chmod((d + name + ".pem").c_str(), 0644);
  }
  // Set only when no command has failed, so a non-empty caFile() stands for the complete set.
  if (error_.empty()) caFile_ = d + "ca.pem";
}

// Each test runs in a process of its own, each making its certificates:
// left behind, they filled /tmp by the thousand.
TestCertificates::~TestCertificates() {
  // The error_code overload reports a failed removal through its argument instead of throwing out
  // of a destructor.
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string TestCertificates::pemFile(Kind kind) const { return dir_ + "/" + kindName(kind) + ".pem"; }

std::string TestCertificates::sha256(Kind kind) const {
  std::string out;
  RunQuietly({"openssl", "x509", "-in", dir_ + "/" + kindName(kind) + ".crt", "-noout", "-fingerprint", "-sha256"},
             &out);
  // openssl prints a label, '=' and then the fingerprint; only the part after '=' is kept. Output
  // without '=', as after a failed run, gives an empty string.
  auto eq = out.find('=');
  if (eq == std::string::npos) return {};
  out = out.substr(eq + 1);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TrustTestCa::TrustTestCa() {
  // The flag is kept beside the value so that a variable that was unset is later removed again and
  // not restored as an empty one.
  if (const char* f = std::getenv("SSL_CERT_FILE")) hadFile_ = true, oldFile_ = f;
  if (const char* d = std::getenv("SSL_CERT_DIR")) hadDir_ = true, oldDir_ = d;
  ::setenv("SSL_CERT_FILE", TestCertificates::Get().caFile().c_str(), 1);
  // An empty directory, so the machine's own roots play no part.
  ::setenv("SSL_CERT_DIR", "/nonexistent-ferrix-cert-dir", 1);
}

TrustTestCa::~TrustTestCa() {
  if (hadFile_) ::setenv("SSL_CERT_FILE", oldFile_.c_str(), 1); else ::unsetenv("SSL_CERT_FILE");
  if (hadDir_) ::setenv("SSL_CERT_DIR", oldDir_.c_str(), 1); else ::unsetenv("SSL_CERT_DIR");
}

TlsEchoServer::TlsEchoServer(TestCertificates::Kind certificate, const std::string& mode) {
  const auto& certs = TestCertificates::Get();
  if (certs.caFile().empty()) {
    error_ = certs.error();
    return;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output goes to the pipe; the script's error messages still appear in the test's
  // own output.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<std::string> args = {"/usr/bin/python3", std::string(FERRIX_SOURCE_DIR) + "/tests/support/tls_echo_server.py",
                                   certs.pemFile(certificate), mode};
  auto v = argv(args);
  int rc = posix_spawn(&pid_, v[0], &actions, nullptr, v.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    // posix_spawn() leaves the pid unspecified on failure, so it is put back to the value the
    // destructor ignores.
    pid_ = -1;
    ::close(fds[0]);
    error_ = "could not start tls_echo_server.py";
    return;
  }
  std::string line;
  pollfd p{fds[0], POLLIN, 0};
  // The READY line may come in pieces. Each wait lasts up to 15 seconds, and EOF ends the loop
  // early if the script dies.
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 15000) > 0) {
    char buf[64];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  unsigned port = 0;
  // "READY 40001" sets port_ to 40001. With anything else port_ stays 0, so running() is false and
  // the error quotes what was read.
  if (std::sscanf(line.c_str(), "READY %u", &port) == 1) port_ = static_cast<uint16_t>(port);
  else error_ = "tls_echo_server.py said \"" + line + "\"";
}

TlsEchoServer::~TlsEchoServer() {
  // The test matters: kill() with a pid of -1 would signal every process the user may signal. The
  // waitpid() after it reaps the child so that no zombie remains.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

}  // namespace ftptest
