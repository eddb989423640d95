// The Vorbis decoder compiled into the sound fuzz target, so that the sanitizers and the fuzzer see inside it.
#include <stb_vorbis.h>
