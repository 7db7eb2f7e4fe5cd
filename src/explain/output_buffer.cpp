// The report's buffer grown when its estimate was too little.
#include "explain/output_buffer.h"

#include <algorithm>

namespace explain {

void OutputBuffer::grow(std::size_t count) {
    text.resize(std::max(text.size() * 2, length + count));
}

}  // namespace explain
