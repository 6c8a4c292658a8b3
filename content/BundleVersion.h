#pragma once
// The local bundle version manifest: for every bundle its content hash, CRC, source and size.
// The local copy is "VersionInfo.txt" in the writable data directory; the packaged copy is the text
// asset "Assets/VersionInfo.txt" of the bundle "versioninfo.ab" in the packaged data directory.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Component.h"

namespace tavimoor {

// A 128-bit content hash, written as 32 lowercase hexadecimal digits.
struct Hash128 {
    std::array<uint8_t, 16> bytes{};
    std::string ToString() const;
    // Nothing when the text is not exactly 32 hexadecimal digits.
    static std::optional<Hash128> Parse(std::string_view text);
    friend bool operator==(const Hash128&, const Hash128&) = default;
};

// A map that iterates in the order names entered it.
template <class V>
class OrderedMap {
public:
    V* find(std::string_view key) {
        for (auto& [k, v] : entries_)
            if (k == key) return &v;
        return nullptr;
    }
    const V* find(std::string_view key) const { return const_cast<OrderedMap*>(this)->find(key); }
    V& operator[](const std::string& key) {
        if (V* v = find(key)) return *v;
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<std::pair<std::string, V>> entries_;
};

class BundleVersion : public platform::Component {
public:
    struct sVersion {
        Hash128 Hash;
        uint32_t CRC = 0;
        bool bLoadFromPackaged = false;
        int64_t Size = 0;
    };
    using VersionDic = OrderedMap<sVersion>;

    BundleVersion();
    ~BundleVersion() override;
    std::string_view typeName() const override { return "BundleVersion"; }

    static BundleVersion* Instance() { return instance_; }
    float TimeOut = 1.0f;

    static inline VersionDic bundleVersionDic;
    static inline bool UpgradingVersion = false;
    static inline bool IsUpgradeVersionError = false;

    static void Init();
    static bool HasBundleVersion() { return !bundleVersionDic.empty(); }
    static uint32_t GetBundleCRC(std::string_view abName);
    static Hash128 GetBundleHash(std::string_view abName);
    static bool IsPackagedData(std::string_view abName);
    static void DeleteVersionInfo();

    // Parses manifest text; with no text, reads the local copy, else the packaged one. A malformed
    // number in a bundle line throws.
    static VersionDic GetVersionInfo(const std::optional<std::string>& data);
    // Writes the local copy atomically (temporary file, then rename).
    static void SaveVersionInfo();
    static std::string ToText(const VersionDic& dic);

    static constexpr const char* kFileName = "VersionInfo.txt";
    static constexpr const char* kHeader = "包名\tHash\tCRC\t是否SteamingAssets读取\tSize";

private:
    static inline BundleVersion* instance_ = nullptr;
};

}  // namespace tavimoor
