#pragma once
// A receiver mounted as a disk: finding it among the mounted volumes, and
// the lists of files the import reads from it (whole subtrees, links
// neither followed nor listed, nothing outside the volume).

#include "foundation/StringLists.h"
#include "platform/system/Volumes.h"

class CGarminGPS;

// The volumes from the last listed to the first: the first with a device
// file that reads fills the description (the maker's file wins over the
// program's own on one volume). A malformed device file, or one that is a
// link or lies outside its volume, skips that volume.
bool FindBulkModeGPS(CGarminGPS* p_pGPS, platform::SVolumeSource const& p_volumes = platform::SVolumeSource());

// GPX files below the output-from-unit file's folder.
void GetOutputFromUnitFileNames(CAsciiStringVector* p_plist, CGarminGPS* p_pGPS);
// GPX files below the user-data folder, then below the input-to-unit
// folder (the whole drive when that is empty).
void GetUserDataSyncFileNames(CAsciiStringVector* p_plist, CGarminGPS* p_pGPS);
// TCX files below the fitness-history folder.
void GetFitnessHistoryFileNames(CAsciiStringVector* p_plist, CGarminGPS* p_pGPS);
