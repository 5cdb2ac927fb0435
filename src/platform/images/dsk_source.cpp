/*
 * Serves the sectors of an image by linear number through libdsk. Opening the file comes first,
 * then its geometry, which must pass a plausibility check before the open driver is handed to a
 * DskSource. From then on that object owns the driver and closes it when destroyed; a refusal
 * between the two steps has to close it itself. The same geometry fixes the sector count and
 * places each later read.
 */
#include "platform/images/dsk_source.h"

// libdsk's header uses size_t without including what declares it.
#include <stddef.h>

#include <libdsk.h>

namespace vlm::images {

namespace {

// libdsk reports progress of long operations through a callback; the screen is the
// installer's, so it reports nothing.
void quiet(const char*) {}
void quietEnd() {}

std::string dskError(dsk_err_t error) {
    const char* text = dsk_strerror(error);
    std::string out = text ? text : "error " + std::to_string(error);
    if (!out.empty() && out.back() == '.') out.pop_back(); // it ends our sentence
    return out;
}

class DskSource : public SectorSource {
  public:
    DskSource(DSK_PDRIVER driver, const DSK_GEOMETRY& geometry, std::string kind)
        : driver_(driver), geometry_(geometry), kind_(std::move(kind)),
          count_(std::uint64_t{geometry.dg_cylinders} * geometry.dg_heads * geometry.dg_sectors) {}
    ~DskSource() override { dsk_close(&driver_); }

    std::uint32_t sectorBytes() const override {
        return static_cast<std::uint32_t>(geometry_.dg_secsize);
    }
    std::uint64_t sectorCount() const override { return count_; }
    bool read(std::uint64_t first, std::uint32_t count, unsigned char* out,
              std::string& why) override {
        // Comparing with the remainder avoids overflow in first + count: of 720 sectors, first 718
        // and count 3 fail because 3 > 2, and the message names sector 720.
        if (first > count_ || count > count_ - first) {
            why =
                "sector " + std::to_string(first + count - 1) + " lies beyond the end of the disk";
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            // One sector per call lets the message name the exact one that failed; those before it
            // are already in out.
            const dsk_err_t e = dsk_lread(driver_, &geometry_, out + std::size_t{i} * sectorBytes(),
                                          static_cast<dsk_lsect_t>(first + i));
            if (e != DSK_ERR_OK) {
                why = "sector " + std::to_string(first + i) + " cannot be read: " + dskError(e);
                return false;
            }
        }
        return true;
    }
    std::string kind() const override { return kind_; }

  private:
    DSK_PDRIVER driver_;
    DSK_GEOMETRY geometry_;
    std::string kind_;
    std::uint64_t count_;
};

} // namespace

std::unique_ptr<SectorSource> openDskImage(const std::string& path, const char* driver,
                                           const std::string& kind, Outcome& outcome) {
    dsk_reportfunc_set(quiet, quietEnd);
    DSK_PDRIVER d = nullptr;
    dsk_err_t e = dsk_open(&d, path.c_str(), driver, nullptr);
    if (e != DSK_ERR_OK) {
        // A system error means the file itself could not be read; other failures to open count as
        // damage.
        outcome = refused(e == DSK_ERR_SYSERR ? Refusal::Unreadable : Refusal::Damaged,
                          "the " + kind + " cannot be read: " + dskError(e));
        return nullptr;
    }
    DSK_GEOMETRY geometry{};
    e = dsk_getgeom(d, &geometry);
    const std::uint64_t sectors =
        std::uint64_t{geometry.dg_cylinders} * geometry.dg_heads * geometry.dg_sectors;
    // The product is zero when any dimension is, so one test covers all three.
    if (e != DSK_ERR_OK || sectors == 0 || geometry.dg_secsize < 128 ||
        geometry.dg_secsize > 8192) {
        dsk_close(&d);
        outcome = refused(Refusal::NotFat, "the " + kind + " holds no PC disk" +
                                               (e != DSK_ERR_OK ? ": " + dskError(e) : ""));
        return nullptr;
    }
    outcome = {};
    return std::make_unique<DskSource>(d, geometry, kind);
}

} // namespace vlm::images
