// The partition table of a hard-disk image (the master boot record): its four primary
// entries and the logical partitions of an extended one, numbered as DOS's FDISK shows them
// (1 to 4, then 5 on for the logical ones).
#pragma once

#include "platform/images/image_outcome.h"
#include "platform/images/sector_source.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vlm::images {

struct Partition {
    int number = 0;
    std::uint8_t type = 0;
    bool active = false;
    std::uint64_t firstSector = 0; // from the start of the disk
    std::uint64_t sectors = 0;
};

// True for the partition types of FAT12 and FAT16 volumes (hidden ones included).
bool isFatPartition(std::uint8_t type);
// True for a GPT disk's protective entry.
bool isGptProtective(std::uint8_t type);
// A short description of a type for messages ("FAT16", "NTFS or exFAT", "type 0x83").
std::string partitionTypeName(std::uint8_t type);

// True when the first sector of a disk holds a partition table: the boot signature, entries
// marked active or not, and at least one partition, each beginning after the table itself.
bool looksPartitioned(const unsigned char* sector0);

// Reads the partitions of a disk of 512-byte sectors whose first sector looksPartitioned.
// Logical partitions whose chain of tables is broken are left out.
std::vector<Partition> readPartitions(SectorSource& disk);

// Chooses a partition: `wanted` (from 1), or with 0 the first primary FAT12/FAT16 one.
// Unsupported with the reason when there is none such.
Outcome choosePartition(const std::vector<Partition>& partitions, int wanted, Partition& out);

} // namespace vlm::images
