// Sectors of an image in one of the formats libdsk reads (IMD, TeleDisk, CopyQM, CFI,
// ApriDisk, raw images whose tracks stand in another order, ...). libdsk holds the image in
// memory; nothing of it is written anywhere.
#pragma once

#include "platform/images/image_outcome.h"
#include "platform/images/sector_source.h"

#include <memory>
#include <string>

namespace vlm::images {

// Opens `path` with the libdsk driver `driver` ("imd", "tele", "copyqm", "cfi", "apridisk",
// "rawoo", ...) and reads its geometry; `kind` names it in messages ("IMD image"). Null with
// the refusal when the driver does not take the file or finds no PC disk in it.
std::unique_ptr<SectorSource> openDskImage(const std::string& path, const char* driver,
                                           const std::string& kind, Outcome& outcome);

} // namespace vlm::images
