/*
 * Draws a random index other than curIdx from a pool of candidates, stores it back, and applies
 * its colour to the target if there is one.
 */
#include "ui/UIComponent_BGColor.h"

#include <random>

namespace tavimoor {

namespace {

std::mt19937& generator() {
    static std::mt19937 g{std::random_device{}()};
    return g;
}

}  // namespace

void UIComponent_BGColor::SetRandomSeed(uint32_t seed) { generator().seed(seed); }

void UIComponent_BGColor::Pick() {
    if (colors.empty()) return;
    int32_t n = static_cast<int32_t>(colors.size());
    int32_t candidates[64];
    std::vector<int32_t> many;
    int32_t* pool = candidates;
    if (n > 64) {
        many.resize(static_cast<size_t>(n));
        pool = many.data();
    }
    int32_t count = 0;
    // With 3 colours and curIdx 1 the pool is {0, 2}; the initial -1, or an index past this list,
    // excludes nothing.
    for (int32_t i = 0; i < n; ++i)
        if (i != curIdx) pool[count++] = i;
    int32_t pick = curIdx;  // one colour, picked last time: it stays the only choice
    if (count > 0) pick = pool[std::uniform_int_distribution<int32_t>(0, count - 1)(generator())];
    curIdx = pick;
    if (platform::Image* image = target.get()) image->color = colors[static_cast<size_t>(pick)];
}

}  // namespace tavimoor
