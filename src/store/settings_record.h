// The settings record: the in-memory image of one printer's core settings
// files (save, image, orientation, general, app, docuname, text, advimage,
// paper, event, message) plus the enable flags of the watermark, e-mail and
// printer-redirection files. Each field is named section_key after the .ini
// section and key that store it. Also: the defaults each file's reader starts
// from, the image.fileformat code table, normalisation and equality.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

#include "util/text.h"

constexpr size_t kRecentListCapacity = 260;   // characters of a recent-values list
constexpr size_t kStsDialogPosCapacity = 20;  // general.stsdialogpos
constexpr size_t kReadTextCapacity = 256;     // application.name/parameters, text.file

// general.hideui bits.
constexpr uint32_t kHideUiSave = 0x10;
constexpr uint32_t kHideUiImage = 0x20;
constexpr uint32_t kHideUiSettings = 0x40;
constexpr uint32_t kHideUiProgInfo = 0x80;
constexpr uint32_t kHideUiAll = kHideUiSave | kHideUiImage | kHideUiSettings | kHideUiProgInfo;

// Fields in their declared order. Integer fields not marked otherwise are
// signed 32-bit; text fields hold at most capacity - 1 characters.
struct SettingsRecord {
  int32_t save_popupdialog;
  int32_t general_hidestsdialog;
  uint8_t general_opacity;
  uint8_t general_startdlgindex;
  uint8_t image_pagetype;
  uint8_t image_compression;  // 0 none, 1 G3, 2 G4, 3 PackBits, 4 Deflate, 5 JPEG, 6 LZW, 20 RLE8
  uint8_t image_rowsperstrip;
  uint8_t image_qfactor;
  int32_t image_fileformat;                         // record code, see FileCodeFromRecordCode
  uint32_t image_imagecolor;                        // 0 mono, 1 256 colours, 2 grey, 3 true colour
  char16_t save_basefilename[kRecentListCapacity];  // recent-values list, current value first
  char16_t save_folder[kRecentListCapacity];        // recent-values list, current value first
  int32_t general_startsubdlgindex;                 // low 8 bits when read; compared unsigned
  uint32_t save_filenameindex;
  int32_t save_filexistact;
  int32_t application_batchnumber;
  int32_t application_enablebatchlogfile;
  char16_t application_batchlogfile[kTextCapacity];
  int32_t trim_enable;
  int32_t trim_left;
  int32_t trim_right;
  int32_t trim_top;
  int32_t trim_bottom;
  int32_t scale_enable;
  int32_t scale_type;
  float scale_horizontal;
  float scale_vertical;
  int32_t crop_enable;
  int32_t crop_originx;
  int32_t crop_originy;
  int32_t crop_dimx;
  int32_t crop_dimy;
  uint8_t crop_unit;
  int32_t application_enableapp;
  int32_t application_rundefaultapp;
  char16_t application_name[kTextCapacity];        // read as at most 255 characters
  char16_t application_parameters[kTextCapacity];  // read as at most 255 characters
  int32_t paper_unit;
  char16_t text_file[kTextCapacity];  // read as at most 255 characters
  int32_t text_enabletextout;
  int32_t text_appending;
  int32_t text_prefixbom;
  int32_t text_encoding;
  int32_t text_linebreaks;
  int32_t text_formfeed;
  int32_t general_tipdlg;
  int32_t text_suppressimage;
  int32_t general_sentinel;
  int32_t general_startdocfilename;
  char16_t docuname_unwantedstrings[kTextCapacity];
  int32_t docuname_removepath;
  int32_t docuname_removestrings;
  int32_t docuname_regexmatchcase;
  int32_t docuname_regexglobal;
  int32_t application_waitappcompletion;
  uint32_t application_apptimeoutinterval;
  int32_t invert_enable;
  int32_t general_ovrixsrvresident;
  int32_t tiff_fax_pagenumber;
  int32_t tiff_fax_datetime;
  int32_t tiff_fax_orientation;
  int32_t tiff_fax_badfaxlines;
  int32_t tiff_fax_cleanfaxdata;
  int32_t tiff_fax_newsubfiletype;
  int32_t tiff_fax_forcefaxdpi;
  int32_t tiff_fax_faxdpi;
  int32_t tiff_fax_fillorder;
  int32_t tiff_fax_adjustwidth;
  int32_t tiff_fax_faxmode;
  int32_t tiff_fax_t4options;
  int32_t tiff_fax_t6options;
  char16_t tiff_fax_software[kTextCapacity];
  int32_t image_color2bwthreshold;  // low 8 bits when read
  int32_t tiff_fax_invertphotometric;
  int32_t transpose_enable;
  int32_t rotate_enable;
  int32_t rotate_angle;
  int32_t flip_enable;
  uint32_t flip_type;
  int32_t watermark_enable;
  char16_t general_stsdialogpos[kStsDialogPosCapacity];
  int32_t image_interleaved;     // low 8 bits when read
  int32_t image_jpgsubsampling;  // low 8 bits when read
  char16_t general_sentinelfile[kTextCapacity];
  int32_t landscape_autorotate;
  int32_t landscape_angle;
  int32_t message_enable;
  int32_t message_msgpost;
  int32_t message_msgtype;
  char16_t message_apptitle[kTextCapacity];
  char16_t message_msgname[kTextCapacity];
  int32_t event_enable;
  char16_t event_startdoc[kTextCapacity];
  char16_t event_enddoc[kTextCapacity];
  char16_t event_startpage[kTextCapacity];
  char16_t event_endpage[kTextCapacity];
  char16_t event_cancelprint[kTextCapacity];
  int32_t email_enable;
  int32_t general_zip;          // low 8 bits when read
  int32_t general_deletefiles;  // low 8 bits when read
  int32_t printerredirection_enable;
  uint32_t general_hideui;  // kHideUi* bits
  int32_t tiff_fax_adjustheight;
  int32_t tiff_fax_lineheight;
};

// Every field zero, every text and list empty.
void ClearSettings(SettingsRecord* record);

// The defaults each reader sets for the fields of its file before reading it;
// also what a field holds after a load when its file or key is missing.
void SetSaveIniDefaults(SettingsRecord* record);
void SetImageIniDefaults(SettingsRecord* record);
void SetOrientationIniDefaults(SettingsRecord* record);
void SetGeneralIniDefaults(SettingsRecord* record);
void SetAppIniDefaults(SettingsRecord* record);
void SetDocunameIniDefaults(SettingsRecord* record);
void SetTextIniDefaults(SettingsRecord* record);
void SetAdvimageIniDefaults(SettingsRecord* record);
void SetPaperIniDefaults(SettingsRecord* record);
void SetEventIniDefaults(SettingsRecord* record);
void SetMessageIniDefaults(SettingsRecord* record);
// save.folder's default alone: the user's documents folder with a trailing
// backslash as the list's single entry.
void SetDefaultSaveFolder(SettingsRecord* record);
// The user's documents folder with a trailing backslash (kTextCapacity);
// empty when the folder cannot be had.
void GetDefaultSaveFolder(char16_t* folder);

// image.fileformat: files and the command line hold the file code, the record
// the record code; 2 and 5 are swapped. An unknown code converts to 1.
int32_t FileCodeFromRecordCode(int32_t recordCode);
int32_t RecordCodeFromFileCode(int32_t fileCode);

// Makes a recent-values list hold exactly one entry (cut so that the list
// stays ended within its capacity), the rest of the buffer zero.
void SetSingleRecentValue(char16_t* list, const char16_t* value);

// Replaces out-of-range values and makes the image format, colour and
// compression consistent. Idempotent.
void NormaliseSettings(SettingsRecord* record);

// True when every field is equal: texts up to their terminator, recent-values
// lists by all their entries, floats by bit pattern (0.0 differs from -0.0).
bool SettingsEqual(const SettingsRecord& a, const SettingsRecord& b);
// Name (section.key) of the first field that differs, or nullptr; for
// diagnostics and test messages.
const char* FirstDifferentField(const SettingsRecord& a, const SettingsRecord& b);

// Room for the record's fields in a SettingsFieldSet, a bit each in the
// record's order; a record with more fields fails to compile.
constexpr size_t kMostSettingsFields = 128;
using SettingsFieldSet = std::bitset<kMostSettingsFields>;
// The fields whose values differ, compared as SettingsEqual compares them.
SettingsFieldSet DifferingFields(const SettingsRecord& a, const SettingsRecord& b);
