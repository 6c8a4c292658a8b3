#pragma once
// The ease kinds by name, in their numbering, as an enumeration's member list for Module::Enum:
// the tweening library's own (platform::tween::EaseType) and the facade's (TweenEaseType) have
// the same members.
#define TAVIMOOR_EASES(E)                                                                                      \
    {{"Linear", E::Linear}, {"SineIn", E::SineIn}, {"SineOut", E::SineOut}, {"SineInOut", E::SineInOut},      \
     {"QuadIn", E::QuadIn}, {"QuadOut", E::QuadOut}, {"QuadInOut", E::QuadInOut}, {"CubicIn", E::CubicIn},    \
     {"CubicOut", E::CubicOut}, {"CubicInOut", E::CubicInOut}, {"QuartIn", E::QuartIn},                      \
     {"QuartOut", E::QuartOut}, {"QuartInOut", E::QuartInOut}, {"QuintIn", E::QuintIn},                      \
     {"QuintOut", E::QuintOut}, {"QuintInOut", E::QuintInOut}, {"ExpoIn", E::ExpoIn}, {"ExpoOut", E::ExpoOut}, \
     {"ExpoInOut", E::ExpoInOut}, {"CircIn", E::CircIn}, {"CircOut", E::CircOut}, {"CircInOut", E::CircInOut}, \
     {"ElasticIn", E::ElasticIn}, {"ElasticOut", E::ElasticOut}, {"ElasticInOut", E::ElasticInOut},          \
     {"Punch", E::Punch}, {"BackIn", E::BackIn}, {"BackOut", E::BackOut}, {"BackInOut", E::BackInOut},        \
     {"BounceIn", E::BounceIn}, {"BounceOut", E::BounceOut}, {"BounceInOut", E::BounceInOut}}
