// Marks a function of the engine's exported C interface; everything else stays hidden.
#pragma once
#define HL_EXPORT extern "C" __attribute__((visibility("default")))
