// The convert mode's sixel output: every page at 1x, one sixel image after
// another in one stream. Relies on the terminal picture's sixel encoder and
// the host's output files; limits: chafa must load.
#pragma once
#include <memory>
#include <string>

#include "convert/convert_pages.h"

namespace pv::conv {

// The sixel pages for target; null when the output could not be begun (reported).
std::unique_ptr<Pages> sixel_pages(const std::string& target);

}  // namespace pv::conv
