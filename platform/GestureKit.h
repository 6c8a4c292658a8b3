#pragma once
// The gesture kit lives beside the sound kit (platform/SoundKit.h); this header names it on its own.
#include "platform/SoundKit.h"
