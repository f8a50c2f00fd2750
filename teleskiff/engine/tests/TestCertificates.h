#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// Certificates for TLS tests, made with the openssl program into a folder: a test authority, and
// server certificates that it signed for 127.0.0.1, ::1 and localhost (good), for another name
// only (wrong name), already expired (expired), plus one that no authority vouches for
// (untrusted). Each server certificate is made when first asked for, since every openssl run
// costs a tenth of a second. Point SSL_CERT_FILE at authority() to make the test authority the
// only trusted root. Throws std::runtime_error (with openssl's output) when a step fails.
class TestCertificates {
public:
    struct Server {
        std::filesystem::path certificate;
        std::filesystem::path key;
    };

    explicit TestCertificates(const std::filesystem::path& folder);

    const std::filesystem::path& authority() const { return authority_; }
    const Server& good();
    const Server& wrongName();
    const Server& expired();
    const Server& untrusted();

private:
    Server paths(const std::string& stem) const;
    Server signedServer(const std::string& stem, const std::string& name, const std::string& alternativeNames);
    Server expiredServer(const std::string& stem);
    Server selfSignedServer(const std::string& stem);
    void run(const std::vector<std::string>& arguments) const;

    std::filesystem::path folder_;
    std::filesystem::path authority_;
    std::filesystem::path authorityKey_;
    int nextSerial_ = 2;
    std::optional<Server> good_;
    std::optional<Server> wrongName_;
    std::optional<Server> expired_;
    std::optional<Server> untrusted_;
};

}  // namespace teleskiff
