// Core code reaches files, the clock, randomness, the environment and the end of the process
// through the platform layer (FileSystem, Platform::NowMs, the engine's own random generator,
// the life cycle), so that headless runs stay exact and tests never touch the real machine.
// The build puts this header in front of every core source outside platform/: there, the C
// library's versions are a compile error that names what to use instead.
#pragma once

// Their declarations, and the standard headers whose inline code calls them, come first, so
// that the macros below reach only calls written after them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

#define fopen(...) kv_forbidden_symbol_fopen__use_FileSystem
#define freopen(...) kv_forbidden_symbol_freopen__use_FileSystem
#define rand(...) kv_forbidden_symbol_rand__use_the_engine_random_generator
#define srand(...) kv_forbidden_symbol_srand__use_the_engine_random_generator
#define time(...) kv_forbidden_symbol_time__use_the_platform_clock
#define getenv(...) kv_forbidden_symbol_getenv__ask_the_platform_layer
#define exit(...) kv_forbidden_symbol_exit__end_the_engine_through_its_life_cycle
