#pragma once
// The server endpoints that scripts choose from.
#include <cstdint>
#include <string>
#include <vector>

namespace tavimoor {

struct IPDetail {
    std::string name;
    std::string ip;
    int32_t port = 0;
};

class IPConfig {
public:
    // A new list holds the offline choice (empty address) and the local server.
    IPConfig();

    std::vector<IPDetail> detailList;

    void Add(std::string name, std::string ip, int32_t port);
    // Throws std::out_of_range outside the list.
    const IPDetail& GetIP(int32_t idx) const;
    // The first entry of that exact name, or nullptr.
    const IPDetail* GetIP(const std::string& ipName) const;
    // "name (ip:port)" per entry.
    std::vector<std::string> GetDescription_AllIp() const;
};

}  // namespace tavimoor
