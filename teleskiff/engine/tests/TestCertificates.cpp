/*
 * Builds test certificates by running the openssl program, one process per step. The constructor
 * makes a self-signed authority valid for two days. Each accessor makes its server certificate on
 * the first call and keeps the paths in an optional, so later calls return the same files.
 * Certificates signed by the authority take serials from nextSerial_, counted from 2, so no two of
 * them share one. Any failing run throws.
 */
#include "TestCertificates.h"

#include "CommandResult.h"

#include <fstream>
#include <stdexcept>

namespace teleskiff {

namespace {

// Names IPv4 and IPv6 loopback and localhost; the good, expired and untrusted certificates carry
// it.
const std::string localNames = "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost";
const std::string serverUse = "extendedKeyUsage=serverAuth";
// Marks a server certificate as unable to act as an authority.
const std::string notAnAuthority = "basicConstraints=CA:FALSE";
// P-256 keys: a fraction of the time of RSA keys, and every TLS stack takes them.
const std::vector<std::string> newKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

// Returns `first` followed by `second`, building one openssl argument list from parts.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace

TestCertificates::TestCertificates(const std::filesystem::path& folder)
    : folder_(folder), authority_(folder / "authority.pem"), authorityKey_(folder / "authority.key") {
    // -x509 makes a self-signed certificate straight away, and the key is written unencrypted.
    run(joined({"openssl", "req", "-x509"}, joined(newKey, {"-keyout", authorityKey_, "-out", authority_, "-days",
                                                            "2", "-subj", "/CN=Teleskiff Test Authority"})));
}

const TestCertificates::Server& TestCertificates::good() {
    if (!good_) good_ = signedServer("good", "localhost", localNames);
    return *good_;
}

const TestCertificates::Server& TestCertificates::wrongName() {
    if (!wrongName_) {
        wrongName_ = signedServer("wrong-name", "wrong.example.invalid", "subjectAltName=DNS:wrong.example.invalid");
    }
    return *wrongName_;
}

const TestCertificates::Server& TestCertificates::expired() {
    if (!expired_) expired_ = expiredServer("expired");
    return *expired_;
}

const TestCertificates::Server& TestCertificates::untrusted() {
    if (!untrusted_) untrusted_ = selfSignedServer("untrusted");
    return *untrusted_;
}

TestCertificates::Server TestCertificates::paths(const std::string& stem) const {
    // The stem names both files, for example "good" gives good.pem and good.key in the folder.
    return {folder_ / (stem + ".pem"), folder_ / (stem + ".key")};
}

TestCertificates::Server TestCertificates::signedServer(const std::string& stem, const std::string& name,
                                                        const std::string& alternativeNames) {
    const Server server = paths(stem);
    // -CA and -CAkey make req -x509 sign with the test authority instead of self-signing. The
    // three -addext options add the given names, CA:FALSE and server use.
    run(joined({"openssl", "req", "-x509"},
               joined(newKey, {"-keyout", server.key, "-out", server.certificate, "-days", "2", "-subj", "/CN=" + name,
                               "-CA", authority_, "-CAkey", authorityKey_, "-set_serial", std::to_string(nextSerial_++),
                               "-addext", alternativeNames, "-addext", notAnAuthority, "-addext", serverUse})));
    return server;
}

// "openssl req" refuses a negative validity; "openssl x509" takes one and puts the end a day
// before the start, which is now: expired at once.
TestCertificates::Server TestCertificates::expiredServer(const std::string& stem) {
    const Server server = paths(stem);
    // Made in two steps: a request, then x509 signing it, which reads its extensions from the file
    // written below.
    const std::string request = (folder_ / (stem + ".csr")).string();
    const std::string extensions = (folder_ / (stem + ".ext")).string();
    std::ofstream(extensions) << localNames << "\n" << notAnAuthority << "\n" << serverUse << "\n";
    run(joined({"openssl", "req", "-new"}, joined(newKey, {"-keyout", server.key, "-out", request, "-subj", "/CN=localhost"})));
    run({"openssl", "x509", "-req", "-in", request, "-CA", authority_, "-CAkey", authorityKey_, "-set_serial",
         std::to_string(nextSerial_++), "-days", "-1", "-extfile", extensions, "-out", server.certificate});
    return server;
}

TestCertificates::Server TestCertificates::selfSignedServer(const std::string& stem) {
    const Server server = paths(stem);
    // No -CA is given, so the certificate is signed by its own key. It carries the local names, so
    // only trust fails.
    run(joined({"openssl", "req", "-x509"}, joined(newKey, {"-keyout", server.key, "-out", server.certificate, "-days",
                                                            "2", "-subj", "/CN=localhost", "-addext", localNames})));
    return server;
}

void TestCertificates::run(const std::vector<std::string>& arguments) const {
    const auto result = platform::testpeers::runCommand(arguments);
    if (result.exitStatus != 0) {
        // Reports the first two arguments, for example "openssl req failed: ..." followed by the
        // output; every caller passes at least two.
        throw std::runtime_error(arguments[0] + " " + arguments[1] + " failed: " + result.output);
    }
}

}  // namespace teleskiff
