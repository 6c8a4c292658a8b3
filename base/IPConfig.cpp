/*
 * Keeps named endpoints in the order they were added and finds them by index or by name. A found
 * entry lies inside detailList, so a later Add can leave the reference or pointer dangling.
 */
#include "base/IPConfig.h"

#include <stdexcept>

namespace tavimoor {

IPConfig::IPConfig() {
    Add("单机", "", 0);
    Add("本机服务器", "127.0.0.1", 8200);
}

void IPConfig::Add(std::string name, std::string ip, int32_t port) {
    detailList.push_back({std::move(name), std::move(ip), port});
}

const IPDetail& IPConfig::GetIP(int32_t idx) const {
    if (idx < 0 || static_cast<size_t>(idx) >= detailList.size())
        throw std::out_of_range("IPConfig.GetIP: index " + std::to_string(idx) + " is outside the list of " +
                                std::to_string(detailList.size()) + " entries");
    return detailList[static_cast<size_t>(idx)];
}

// Add does not check for duplicates, so a second entry of the same name is reachable only by its
// index.
const IPDetail* IPConfig::GetIP(const std::string& ipName) const {
    for (const IPDetail& d : detailList)
        if (d.name == ipName) return &d;
    return nullptr;
}

std::vector<std::string> IPConfig::GetDescription_AllIp() const {
    std::vector<std::string> out;
    out.reserve(detailList.size());
    for (const IPDetail& d : detailList) out.push_back(d.name + " (" + d.ip + ":" + std::to_string(d.port) + ")");
    return out;
}

}  // namespace tavimoor
