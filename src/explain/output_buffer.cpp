// The report's buffer grown when its estimate was too little.
#include "explain/output_buffer.h"

#include <algorithm>

namespace explain {

void OutputBuffer::grow(std::size_t count) {
    text_.resize(std::max(text_.size() * 2, used_ + count));
}

}  // namespace explain
