/*
 * Each factory here wraps one property of an engine object as a TweenTarget, so a tween can read
 * its start value and write its progress without knowing the object's type. Components pass
 * through alive, which refuses destroyed ones, then SharedOf for their owning pointer, and
 * MakeProperty joins that pointer to a getter and a setter. The lambdas take the object as an
 * argument and capture no reference to it. Sounds arrive as shared pointers and go straight to
 * MakeProperty, while AlphaOf stacks a float view on top of an existing colour target.
 */
#include "platform/tween/Targets.h"

#include "platform/tween/TweenMath.h"
#include "platform/widgets/Screen.h"

namespace platform::tween {

namespace {

// Narrows a colour target to its alpha. It keeps no colour of its own, so each call goes to the
// wrapped target and sees the colour as it is at that moment.
class AlphaTarget final : public TweenTarget<float> {
public:
    explicit AlphaTarget(std::shared_ptr<TweenTarget<Color>> color) : color_(std::move(color)) {}
    // Answers the object behind the colour, so a tween of the alpha reports the same target as a
    // tween of the whole colour.
    const void* owner() const override { return color_->owner(); }
    bool alive() const override { return color_->alive(); }
    bool TryGet(float& out) const override {
        Color c;
        if (!color_->TryGet(c)) return false;
        out = c.a;
        return true;
    }
    // Reads the current colour before writing, so red, green and blue changed by other code since
    // the last step survive. With {1, 0.5, 0, 1} in place, a value of 0.25 writes {1, 0.5, 0,
    // 0.25}. If the read fails, nothing is written and false tells the tween that its target is
    // gone. The value is passed on without clamping.
    bool TrySet(const float& value) override {
        Color c;
        if (!color_->TryGet(c)) return false;
        c.a = value;
        return color_->TrySet(c);
    }

private:
    std::shared_ptr<TweenTarget<Color>> color_;
};

// Hands back the same reference it was given, so the check can sit inside the call to SharedOf and
// runs before the pointer is looked up. T stays the caller's component type, which the getter and
// setter lambdas rely on.
template <class T>
T& alive(T& object) {
    if (object.destroyed()) throw std::invalid_argument("tween target \"" + object.name() + "\" is destroyed");
    return object;
}

}  // namespace

std::shared_ptr<TweenTarget<float>> AlphaOf(std::shared_ptr<TweenTarget<Color>> color) {
    // Null has to be refused here because AlphaTarget dereferences the colour target in all its
    // methods without checking. A target whose object has died is still accepted and shows up
    // later through alive or a failed read.
    if (!color) throw std::invalid_argument("tween target is absent");
    return std::make_shared<AlphaTarget>(std::move(color));
}

// World properties go through the transform's accessors, while the local position and scale are
// plain fields.
std::shared_ptr<TweenTarget<Vector3>> TransformTarget(Transform& transform, TransformProperty property) {
    auto t = SharedOf(alive(transform));
    switch (property) {
        case TransformProperty::Position:
            return MakeProperty<Vector3>(t, [](const Transform& x) { return x.position(); },
                                         [](Transform& x, const Vector3& v) { x.SetPosition(v); });
        case TransformProperty::LocalPosition:
            return MakeProperty<Vector3>(t, [](const Transform& x) { return x.localPosition; },
                                         [](Transform& x, const Vector3& v) { x.localPosition = v; });
        case TransformProperty::LocalScale:
            return MakeProperty<Vector3>(t, [](const Transform& x) { return x.localScale; },
                                         [](Transform& x, const Vector3& v) { x.localScale = v; });
        // The rotation is held as a quaternion, so the angles written are not stored: a z of -90
        // reads back as 270. Code that compares or continues from the value read must allow for
        // that.
        case TransformProperty::Eulers:
            return MakeProperty<Vector3>(t, [](const Transform& x) { return EulerAngles(x.rotation()); },
                                         [](Transform& x, const Vector3& v) { x.SetRotation(Quaternion::Euler(v.x, v.y, v.z)); });
        case TransformProperty::LocalEulers:
            return MakeProperty<Vector3>(t, [](const Transform& x) { return EulerAngles(x.localRotation); },
                                         [](Transform& x, const Vector3& v) { x.localRotation = Quaternion::Euler(v.x, v.y, v.z); });
    }
    // The switch has no default, so a number cast to the enum that matches no case, such as 7,
    // ends here and is named in the message.
    throw std::invalid_argument("no transform property " + std::to_string(static_cast<int32_t>(property)));
}

// Works on the quaternion itself, which avoids the change of angles that the Euler properties go
// through.
std::shared_ptr<TweenTarget<Quaternion>> RotationTarget(Transform& transform, bool local) {
    auto t = SharedOf(alive(transform));
    if (local)
        return MakeProperty<Quaternion>(t, [](const Transform& x) { return x.localRotation; },
                                        [](Transform& x, const Quaternion& q) { x.localRotation = q; });
    return MakeProperty<Quaternion>(t, [](const Transform& x) { return x.rotation(); },
                                    [](Transform& x, const Quaternion& q) { x.SetRotation(q); });
}

std::shared_ptr<TweenTarget<Vector2>> AnchoredPositionTarget(RectTransform& rect) {
    return MakeProperty<Vector2>(SharedOf(alive(rect)), [](const RectTransform& r) { return r.anchoredPosition(); },
                                 [](RectTransform& r, const Vector2& v) { r.SetAnchoredPosition(v); });
}

std::shared_ptr<TweenTarget<Vector3>> AnchoredPosition3DTarget(RectTransform& rect) {
    return MakeProperty<Vector3>(
        SharedOf(alive(rect)),
        [](const RectTransform& r) { return r.anchoredPosition3D(); },
        [](RectTransform& r, const Vector3& v) { r.SetAnchoredPosition3D(v); });
}

std::shared_ptr<TweenTarget<Vector2>> SizeDeltaTarget(RectTransform& rect) {
    return MakeProperty<Vector2>(SharedOf(alive(rect)), [](const RectTransform& r) { return r.sizeDelta(); },
                                 [](RectTransform& r, const Vector2& v) { r.SetSizeDelta(v); });
}

std::shared_ptr<TweenTarget<Color>> MaterialColorTarget(Material& material, std::string propertyName) {
    // Each lambda holds its own copy of the name, because the parameter is gone once this function
    // returns while the target lives on. The white fallback also serves AlphaOf: on a material
    // without the property, an alpha of 0.5 writes {1, 1, 1, 0.5}.
    return MakeProperty<Color>(
        SharedOf(alive(material)),
        [name = propertyName](const Material& m) { return m.GetColor(name, Color{1, 1, 1, 1}); },
        [name = propertyName](Material& m, const Color& c) { m.SetColor(name, c); });
}

std::shared_ptr<TweenTarget<float>> MaterialFloatTarget(Material& material, std::string propertyName) {
    return MakeProperty<float>(
        SharedOf(alive(material)), [name = propertyName](const Material& m) { return m.GetFloat(name, 0); },
        [name = propertyName](Material& m, float v) { m.SetFloat(name, v); });
}

std::shared_ptr<TweenTarget<Color>> TextColorTarget(Text& label) {
    // The field includes the alpha, so a colour tween and an AlphaOf tween running on the same
    // label both write it and the later write of a frame wins.
    return MakeProperty<Color>(SharedOf(alive(label)), [](const Text& t) { return t.color; },
                               [](Text& t, const Color& c) { t.color = c; });
}

std::shared_ptr<TweenTarget<float>> VolumeTarget(const std::shared_ptr<Sound>& sound) {
    // The source is fetched anew on each read and write, so no reference to it is kept between
    // steps.
    return MakeProperty<float>(sound, [](const Sound& s) { return s.source().volume; },
                               [](Sound& s, float v) { s.source().volume = v; });
}

std::shared_ptr<TweenTarget<Vector4>> MaterialVectorTarget(Material& material, std::string propertyName) {
    return MakeProperty<Vector4>(
        SharedOf(alive(material)), [name = propertyName](const Material& m) { return m.GetVector(name); },
        [name = propertyName](Material& m, const Vector4& v) { m.SetVector(name, v); });
}

std::shared_ptr<TweenTarget<Vector2>> MaterialTextureOffsetTarget(Material& material, std::string propertyName) {
    return MakeProperty<Vector2>(
        SharedOf(alive(material)), [name = propertyName](const Material& m) { return m.GetTextureOffset(name); },
        [name = propertyName](Material& m, const Vector2& v) { m.SetTextureOffset(name, v); });
}

std::shared_ptr<TweenTarget<Vector2>> MaterialTextureScaleTarget(Material& material, std::string propertyName) {
    return MakeProperty<Vector2>(
        SharedOf(alive(material)), [name = propertyName](const Material& m) { return m.GetTextureScale(name); },
        [name = propertyName](Material& m, const Vector2& v) { m.SetTextureScale(name, v); });
}

std::shared_ptr<TweenTarget<float>> PitchTarget(const std::shared_ptr<Sound>& sound) {
    return MakeProperty<float>(sound, [](const Sound& s) { return s.source().pitch; },
                               [](Sound& s, float v) { s.source().pitch = v; });
}

std::shared_ptr<TweenTarget<float>> PanStereoTarget(const std::shared_ptr<Sound>& sound) {
    return MakeProperty<float>(sound, [](const Sound& s) { return s.source().panStereo; },
                               [](Sound& s, float v) { s.source().panStereo = v; });
}

// Takes the base type, so an image can be passed here too.
std::shared_ptr<TweenTarget<Color>> GraphicColorTarget(Graphic& graphic) {
    return MakeProperty<Color>(SharedOf(alive(graphic)), [](const Graphic& g) { return g.color; },
                               [](Graphic& g, const Color& c) { g.color = c; });
}

std::shared_ptr<TweenTarget<float>> FillAmountTarget(Image& image) {
    // A spring that overshoots to 1.1 leaves the image at its limit, but SpringTween keeps 1.1 in
    // its own state and never reads the image again while running, so the motion is not disturbed.
    return MakeProperty<float>(SharedOf(alive(image)), [](const Image& i) { return i.fillAmount(); },
                               [](Image& i, float v) { i.SetFillAmount(v); });
}

std::shared_ptr<TweenTarget<float>> GroupAlphaTarget(GroupAlpha& group) {
    // The group's alpha is already a float, so it needs no AlphaOf and no colour read before the
    // write.
    return MakeProperty<float>(SharedOf(alive(group)), [](const GroupAlpha& g) { return g.alpha; },
                               [](GroupAlpha& g, float v) { g.alpha = v; });
}

std::shared_ptr<TweenTarget<float>> OrthographicSizeTarget(Camera& camera) {
    return MakeProperty<float>(SharedOf(alive(camera)), [](const Camera& c) { return c.orthographicSize; },
                               [](Camera& c, float v) { c.orthographicSize = v; });
}

std::shared_ptr<TweenTarget<float>> FieldOfViewTarget(Camera& camera) {
    return MakeProperty<float>(SharedOf(alive(camera)), [](const Camera& c) { return c.fieldOfView; },
                               [](Camera& c, float v) { c.fieldOfView = v; });
}

std::shared_ptr<TweenTarget<Color>> BackgroundColorTarget(Camera& camera) {
    return MakeProperty<Color>(SharedOf(alive(camera)), [](const Camera& c) { return c.backgroundColor; },
                               [](Camera& c, const Color& v) { c.backgroundColor = v; });
}

std::shared_ptr<TweenTarget<Rect>> CameraRectTarget(Camera& camera) {
    return MakeProperty<Rect>(SharedOf(alive(camera)), [](const Camera& c) { return c.rect; },
                              [](Camera& c, const Rect& v) { c.rect = v; });
}

std::shared_ptr<TweenTarget<Rect>> CameraPixelRectTarget(Camera& camera) {
    return MakeProperty<Rect>(SharedOf(alive(camera)), [](const Camera& c) { return c.pixelRect(); },
                              [](Camera& c, const Rect& p) {
                                  // Taken on each write, so after a resize the next step converts
                                  // the same pixels with the new size.
                                  const Vector2 s = Screen::size();
                                  // Guards the divisions below. The negated comparison also
                                  // catches a NaN size, which a test for <= 0 would let through.
                                  if (!(s.x > 0) || !(s.y > 0)) return;
                                  // On a 1920 by 1080 screen, the pixels {480, 0, 960, 1080}
                                  // become {0.25, 0, 0.5, 1}.
                                  c.rect = {p.x / s.x, p.y / s.y, p.width / s.x, p.height / s.y};
                              });
}

std::shared_ptr<TweenTarget<float>> LightIntensityTarget(Light2D& light) {
    return MakeProperty<float>(SharedOf(alive(light)), [](const Light2D& l) { return l.intensity; },
                               [](Light2D& l, float v) { l.intensity = v; });
}

std::shared_ptr<TweenTarget<Color>> LightColorTarget(Light2D& light) {
    return MakeProperty<Color>(SharedOf(alive(light)), [](const Light2D& l) { return l.color; },
                               [](Light2D& l, const Color& v) { l.color = v; });
}

// Writes the outer radius alone, so any inner radius has to be tweened or set separately.
std::shared_ptr<TweenTarget<float>> LightRangeTarget(Light2D& light) {
    return MakeProperty<float>(SharedOf(alive(light)), [](const Light2D& l) { return l.pointLightOuterRadius; },
                               [](Light2D& l, float v) { l.pointLightOuterRadius = v; });
}

std::shared_ptr<TweenTarget<float>> LightSpotAngleTarget(Light2D& light) {
    return MakeProperty<float>(SharedOf(alive(light)), [](const Light2D& l) { return l.pointLightOuterAngle; },
                               [](Light2D& l, float v) { l.pointLightOuterAngle = v; });
}

// Goes through the view's accessors in both directions, so the view decides how a position is
// applied.
std::shared_ptr<TweenTarget<Vector2>> NormalizedPositionTarget(ScrollView& view) {
    return MakeProperty<Vector2>(SharedOf(alive(view)), [](const ScrollView& v) { return v.normalizedPosition(); },
                                 [](ScrollView& v, const Vector2& p) { v.SetNormalizedPosition(p); });
}

std::shared_ptr<TweenTarget<Color>> SpriteColorTarget(SpriteRenderer& sprite) {
    return MakeProperty<Color>(SharedOf(alive(sprite)), [](const SpriteRenderer& r) { return r.color; },
                               [](SpriteRenderer& r, const Color& c) { r.color = c; });
}

}  // namespace platform::tween
