/*
 * Keeps a component and its Box2D body in step. OnEnable makes the body in the current World's
 * scene from the stored fields, gathers the colliders that belong to it and sets its mass;
 * OnDisable saves the velocities, destroys the body and lets enabled colliders stand alone. The
 * fields hold the settings, so setters work with or without a body, and applySettings and
 * applyMass push them to a live one. Angles are degrees at this interface and radians inside
 * Box2D.
 */
#include "platform/physics/Rigidbody2D.h"

#include <cmath>

#include "platform/core/InvalidValue.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/world/GameObject.h"
#include "platform/world/Time.h"

namespace platform {

namespace {

constexpr float kDegPerRad = 57.29577951308232f;

b2BodyType toBox2D(RigidbodyType2D type) {
    switch (type) {
        case RigidbodyType2D::Kinematic: return b2_kinematicBody;
        case RigidbodyType2D::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// The colliders on this object and below it that belong to `body` or would once it exists: those
// with no nearer Rigidbody2D.
void collidersUnder(GameObject* object, const Rigidbody2D* owner, std::vector<Collider2D*>& out) {
    // Another Rigidbody2D ends the walk for its whole subtree, since the colliders below it are
    // its own. The owner is let through, or the walk would stop at its first object.
    if (object->GetComponent<Rigidbody2D>() != nullptr && object->GetComponent<Rigidbody2D>() != owner) return;
    for (Collider2D* c : object->GetComponents<Collider2D>()) out.push_back(c);
    Transform& t = object->transform();
    for (int i = 0; i < t.childCount(); ++i) collidersUnder(t.GetChild(i)->gameObject(), owner, out);
}

}  // namespace

Rigidbody2D::Rigidbody2D() = default;

Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::Awake() {}

void Rigidbody2D::OnEnable() {
    b2BodyDef def;
    def.type = toBox2D(bodyType_);
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // The saved velocities go in with the definition, so a body that is disabled and enabled again
    // carries on at its old speed.
    def.linearVelocity.Set(pendingVelocity_.x, pendingVelocity_.y);
    def.angularVelocity = pendingAngularVelocity_ / kDegPerRad;
    body_ = PhysicsScene2D::Get().CreateBody(def, transform());
    applySettings();
    // Colliders that were made before this body (on their own static bodies) move onto it.
    std::vector<Collider2D*> colliders;
    collidersUnder(gameObject(), this, colliders);
    // Disabled colliders are skipped here, as they should have no fixture.
    for (Collider2D* c : colliders)
        if (c->isActiveAndEnabled()) c->Rebuild();
    // Comes last because the mass is spread over the fixtures, which the body gets only in the
    // loop above.
    applyMass();
}

void Rigidbody2D::OnDisable() {
    if (body_ == nullptr) return;
    // Read while the body still exists; afterwards velocity() and angularVelocity() answer from
    // these copies.
    pendingVelocity_ = velocity();
    pendingAngularVelocity_ = angularVelocity();
    // The list serves both passes below, and once the body is destroyed there is nothing left to
    // ask for it.
    std::vector<Collider2D*> colliders = PhysicsScene2D::CollidersOf(body_);
    for (Collider2D* c : colliders) c->detach();
    PhysicsScene2D::Get().DestroyBody(body_);
    // Cleared before the colliders attach again, so body() can't hand out the destroyed body.
    body_ = nullptr;
    // Colliders that stay enabled keep colliding, each on a static body of its own.
    for (Collider2D* c : colliders)
        if (c->isActiveAndEnabled()) c->attach();
}

// Does nothing when the component was disabled first, because OnDisable returns early without a
// body.
void Rigidbody2D::OnDestroy() { OnDisable(); }

// Pushes all settings even when one changed. Box2D's type, fixed rotation and enabled setters
// return at once if the value is the same, so repeating them costs little.
void Rigidbody2D::applySettings() {
    if (body_ == nullptr) return;
    body_->SetType(toBox2D(bodyType_));
    body_->SetGravityScale(gravityScale_);
    body_->SetLinearDamping(drag_);
    body_->SetAngularDamping(angularDrag_);
    body_->SetFixedRotation(freezeRotation_);
    body_->SetEnabled(simulated_);
}

void Rigidbody2D::applyMass() {
    if (body_ == nullptr || body_->GetType() != b2_dynamicBody) return;
    // Box2D derives mass from densities: give every fixture the same density, then scale it so the
    // total is the body's mass.
    for (b2Fixture* f = body_->GetFixtureList(); f != nullptr; f = f->GetNext()) f->SetDensity(1);
    // SetDensity alone leaves the body's mass as it was; Box2D takes up new densities only in
    // ResetMassData.
    body_->ResetMassData();
    // At density 1 the mass equals the total area. With mass_ 4 and fixtures of area 2 and 6, the
    // density becomes 0.5 and the fixtures weigh 1 and 3.
    const float area = body_->GetMass();
    if (area > 0) {
        for (b2Fixture* f = body_->GetFixtureList(); f != nullptr; f = f->GetNext()) f->SetDensity(mass_ / area);
        body_->ResetMassData();
    } else {
        // Without any area there is nothing to scale, so mass and rotational inertia are set
        // directly; a mass of 1 gets an inertia of 0.1.
        b2MassData data{mass_, b2Vec2(0, 0), mass_ * 0.1f};
        body_->SetMassData(&data);
    }
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    bodyType_ = type;
    // The type must change before applyMass, which skips bodies that are not dynamic.
    applySettings();
    applyMass();
}

void Rigidbody2D::SetMass(float mass) {
    // Written as !(mass > 0) so that NaN is refused too. The check precedes the assignment, so a
    // bad value leaves the old mass in force.
    if (!(mass > 0) || !std::isfinite(mass)) ThrowInvalidValue("Rigidbody2D.mass", NumberText(mass) + " is not a positive number");
    mass_ = mass;
    applyMass();
}

void Rigidbody2D::SetGravityScale(float scale) {
    gravityScale_ = scale;
    applySettings();
}

void Rigidbody2D::SetDrag(float drag) {
    drag_ = drag;
    applySettings();
}

void Rigidbody2D::SetAngularDrag(float drag) {
    angularDrag_ = drag;
    applySettings();
}

void Rigidbody2D::SetFreezeRotation(bool on) {
    freezeRotation_ = on;
    applySettings();
}

void Rigidbody2D::SetSimulated(bool on) {
    simulated_ = on;
    applySettings();
}

Vector2 Rigidbody2D::velocity() const {
    if (body_ == nullptr) return pendingVelocity_;
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    // Kept for a body made later; while a body exists velocity() reads the body, and OnDisable
    // overwrites this copy.
    pendingVelocity_ = v;
    if (body_ != nullptr) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

float Rigidbody2D::angularVelocity() const {
    return body_ == nullptr ? pendingAngularVelocity_ : body_->GetAngularVelocity() * kDegPerRad;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    pendingAngularVelocity_ = degreesPerSecond;
    if (body_ != nullptr) body_->SetAngularVelocity(degreesPerSecond / kDegPerRad);
}

Vector2 Rigidbody2D::position() const {
    if (body_ == nullptr) {
        const Vector3 p = transform().position();
        return {p.x, p.y};
    }
    const b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

float Rigidbody2D::rotation() const {
    // Both sources give radians, so one conversion at the end serves them.
    return (body_ == nullptr ? ZAngle(transform().rotation()) : body_->GetAngle()) * kDegPerRad;
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    // Unlike a velocity, a force is not saved for later: without a body it is dropped.
    if (body_ == nullptr) return;
    // An impulse changes the velocity at once, by 2 for an impulse of 3 on mass 1.5, while a force
    // acts over the next step. The final true wakes a sleeping body.
    if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
    else body_->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
    if (body_ == nullptr) return;
    if (mode == ForceMode2D::Impulse) body_->ApplyAngularImpulse(torque, true);
    else body_->ApplyTorque(torque, true);
}

void Rigidbody2D::MovePosition(Vector2 target) {
    if (body_ == nullptr) return;
    if (body_->GetType() == b2_kinematicBody) {
        // Reaches the point in one fixed step; the step's contacts see the motion.
        const b2Vec2 from = body_->GetPosition();
        const float dt = static_cast<float>(Time::fixedDeltaTime());
        // Going from x 1 to x 1.5 with a fixed step of 0.02 s takes a velocity of 25.
        // StopAfterStep then keeps the body from running on past the target.
        body_->SetLinearVelocity(b2Vec2((target.x - from.x) / dt, (target.y - from.y) / dt));
        PhysicsScene2D::Get().StopAfterStep(body_);
        return;
    }
    // Only x and y are replaced; the object's z stays as it was.
    transform().SetPosition({target.x, target.y, transform().position().z});
}

bool Rigidbody2D::IsAwake() const { return body_ != nullptr && body_->IsAwake(); }

void Rigidbody2D::WakeUp() {
    if (body_ != nullptr) body_->SetAwake(true);
}

bool Rigidbody2D::IsTouching(const Collider2D* collider) const {
    if (body_ == nullptr || collider == nullptr || collider->fixture() == nullptr) return false;
    for (b2ContactEdge* e = body_->GetContactList(); e != nullptr; e = e->next) {
        const b2Contact* c = e->contact;
        // The contact list also holds pairs whose bounding boxes merely overlap, hence
        // IsTouching(). The collider may be on either side of the pair.
        if (c->IsTouching() && (c->GetFixtureA() == collider->fixture() || c->GetFixtureB() == collider->fixture())) return true;
    }
    return false;
}

}  // namespace platform
