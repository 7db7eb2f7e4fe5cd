// The JSON writer's check of its keys shown to refuse: a key that a JSON string would have to
// escape does not compile, and the same writing with a plain key does (tests
// explain.key_check.*, which only compile this file).
#include "explain/json_writer.h"

// The one byte to escape is the last, which a check that stops short would miss.
#ifdef FIGURES_KEY_NEEDING_AN_ESCAPE
#define FIGURES_KEY "a key\\"
#else
#define FIGURES_KEY "a key"
#endif

void writeKey(explain::JsonWriter& json) { json.key(FIGURES_KEY).null(); }
