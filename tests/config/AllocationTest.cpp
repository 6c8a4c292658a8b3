// Counts heap allocations of the whole test program, to hold GetTextLanguage to its one allocation.
#include <atomic>
#include <cstdlib>
#include <new>

#include "ConfigFixture.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tavimoor::testing_config {
namespace {

class GetTextLanguageAllocations : public ConfigFixture {};

TEST_F(GetTextLanguageAllocations, PresentIdWithoutArgumentsAllocatesOnlyItsResult) {
    // Ids and texts longer than any small-string buffer, so that every string made is counted.
    const std::string id = "an_identifier_well_past_the_small_string_buffer";
    const std::string text = R"(a text well past the small string buffer\nwith an escape)";
    ConfigManager::textLanguageCfgDic[id].set_text(text);
    const long before = allocations.load();
    std::string result = ConfigManager::GetTextLanguage(id);
    const long used = allocations.load() - before;
    EXPECT_EQ(result, "a text well past the small string buffer\nwith an escape");
    EXPECT_EQ(used, 1);
}

}  // namespace
}  // namespace tavimoor::testing_config
