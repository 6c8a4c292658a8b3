#pragma once
// The shapes of the 2D physics scene. Sizes are in the object's local units and follow its world
// scale (x and y) when the shape is made; changing a size or the scale through a setter rebuilds it.
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/world/Behaviour.h"

class b2Body;
class b2Fixture;
class b2Shape;

namespace platform {

class Rigidbody2D;
struct ShapeFrame;

class Collider2D : public Behaviour {
public:
    ~Collider2D() override;
    std::string_view typeName() const override { return "Collider2D"; }

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on);
    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 offset);
    float friction() const { return friction_; }
    void SetFriction(float friction);
    float bounciness() const { return bounciness_; }
    void SetBounciness(float bounciness);

    // The body this collider belongs to; nullptr when it has a static body of its own.
    Rigidbody2D* attachedRigidbody() const;
    bool OverlapPoint(Vector2 point) const;
    // The world-space bounding box of the shape (zero while it has none).
    Bounds bounds() const;
    bool IsTouching(const Collider2D* other) const;

    b2Fixture* fixture() const { return fixture_; }
    // Makes the shape again (after a size, offset or scale change).
    void Rebuild();

protected:
    Collider2D();
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The shape in the body's frame: the collider's local shape, scaled, moved by the offset and
    // placed by `frame` (this object's place in the body's object).
    virtual std::unique_ptr<b2Shape> makeShape(const ShapeFrame& frame) const = 0;

private:
    friend class Rigidbody2D;  // a body takes its colliders over, and hands them back
    void attach();
    void detach();

    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;  // the static body of a collider without a Rigidbody2D
    bool isTrigger_ = false;
    Vector2 offset_;
    float friction_ = 0.4f;
    float bounciness_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    std::string_view typeName() const override { return "BoxCollider2D"; }
    Vector2 size() const { return size_; }
    void SetSize(Vector2 size);

protected:
    std::unique_ptr<b2Shape> makeShape(const ShapeFrame& frame) const override;

private:
    Vector2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
public:
    std::string_view typeName() const override { return "CircleCollider2D"; }
    float radius() const { return radius_; }
    void SetRadius(float radius);

protected:
    std::unique_ptr<b2Shape> makeShape(const ShapeFrame& frame) const override;

private:
    float radius_ = 0.5f;
};

// A convex polygon of 3 to 8 points (Box2D's limit); a concave outline is taken as its convex hull.
class PolygonCollider2D : public Collider2D {
public:
    std::string_view typeName() const override { return "PolygonCollider2D"; }
    const std::vector<Vector2>& points() const { return points_; }
    // Throws std::invalid_argument for fewer than 3 or more than 8 points, or a degenerate outline.
    void SetPoints(std::vector<Vector2> points);

protected:
    std::unique_ptr<b2Shape> makeShape(const ShapeFrame& frame) const override;

private:
    std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0, 0.5f}};
};

}  // namespace platform
