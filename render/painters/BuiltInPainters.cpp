#include "render/painters/BuiltInPainters.h"

// One line per painter file: render/painters/<Kind>Painter.cpp defines Add<Kind>Painter. The
// order means nothing; the table orders the kinds by class.
#define TAVIMOOR_BUILT_IN_PAINTERS(X) \
    X(Image) \
    X(RawImage) \
    X(Text) \
    X(RichTextLabel) \
    X(RadarChart) \
    X(Sprite) \
    X(ParticleSystem) \
    X(SkeletonAnimation)

namespace render {

#define TAVIMOOR_DECLARE_PAINTER(Kind) void Add##Kind##Painter(PainterTable& table);
TAVIMOOR_BUILT_IN_PAINTERS(TAVIMOOR_DECLARE_PAINTER)
#undef TAVIMOOR_DECLARE_PAINTER

void AddBuiltInPainters(PainterTable& table) {
#define TAVIMOOR_ADD_PAINTER(Kind) Add##Kind##Painter(table);
    TAVIMOOR_BUILT_IN_PAINTERS(TAVIMOOR_ADD_PAINTER)
#undef TAVIMOOR_ADD_PAINTER
}

}  // namespace render
