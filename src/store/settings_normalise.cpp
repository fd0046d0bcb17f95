// Normalisation of the settings record: out-of-range values are replaced and
// the image format, colour and compression made consistent, by fixed rules
// applied in order at the end of every load and before every save. Later
// rules see the results of earlier ones; a second pass changes nothing.
#include <cstring>
#include <initializer_list>

#include "store/settings_record.h"

namespace {

// Values a field may keep; anything else becomes the fallback.
template <typename Field>
void KeepIfOneOf(Field* field, std::initializer_list<Field> allowed, Field fallback) {
  for (Field value : allowed) {
    if (*field == value) return;
  }
  *field = fallback;
}

// Caps an unsigned value; negative values of signed fields count as large.
template <typename Field>
void CapUnsigned(Field* field, uint32_t limit) {
  if (static_cast<uint32_t>(*field) > limit) *field = static_cast<Field>(limit);
}

// Ends the list within its buffer: an older entry that leaves no room for the
// closing empty entry is dropped whole; the current value (the first entry)
// is cut instead, so that it survives.
void EndRecentList(char16_t* list) {
  size_t at = 0;
  while (at < kRecentListCapacity && list[at] != 0) {
    size_t end = at;
    while (end < kRecentListCapacity && list[end] != 0) ++end;
    if (end + 1 >= kRecentListCapacity) {  // no room for the closing entry
      if (at == 0) at = kRecentListCapacity - 2;
      break;
    }
    at = end + 1;
  }
  if (at < kRecentListCapacity) {
    std::memset(list + at, 0, (kRecentListCapacity - at) * sizeof(char16_t));
  }
}

void EndText(char16_t* text, size_t capacity) { text[capacity - 1] = 0; }

// Clamps one scale factor of scale type 1 into 1.0 to 3.0; a value that is not
// a number becomes 1.0.
void ClampScale(float* factor) {
  if (!(*factor >= 1.0f)) {
    *factor = 1.0f;
  } else if (*factor > 3.0f) {
    *factor = 3.0f;
  }
}

// Compression that suits the record's image format and colour.
void MatchCompression(SettingsRecord* r) {
  uint8_t& compression = r->image_compression;
  const uint32_t colour = r->image_imagecolor;
  if (r->image_fileformat == 1) {
    if (colour == 0) {
      if (compression == 5 || compression == 20) compression = 2;
    } else if (colour == 1 || colour == 2) {
      if (compression == 1 || compression == 2 || compression == 5 || compression == 20) {
        compression = 3;
      }
    } else if (colour == 3) {
      if (compression == 1 || compression == 2 || compression == 20) compression = 3;
    }
  } else if (r->image_fileformat == 0 && (colour == 1 || colour == 2)) {
    if (compression != 0 && compression != 20) compression = 20;
  }
}

// A text.file that names a folder gets the file name "document" in it.
void CompleteTextFile(char16_t* file) {
  const size_t length = TextLength(file, kReadTextCapacity);
  if (length == 0 || file[0] == u' ' || file[length - 1] != u'\\') return;
  AppendBounded(file, kReadTextCapacity, u"document");
}

}  // namespace

void NormaliseSettings(SettingsRecord* r) {
  EndRecentList(r->save_basefilename);
  EndRecentList(r->save_folder);
  EndText(r->docuname_unwantedstrings, kTextCapacity);
  if (r->general_opacity > 100) {
    r->general_opacity = 100;
  } else if (r->general_opacity < 30) {
    r->general_opacity = 30;
  }
  CapUnsigned(&r->general_startdlgindex, 3);
  KeepIfOneOf(&r->save_popupdialog, {0, 1, 2}, 1);
  KeepIfOneOf<uint8_t>(&r->image_pagetype, {0, 1, 2}, 0);
  KeepIfOneOf<uint8_t>(&r->image_compression, {0, 1, 2, 3, 4, 5, 6, 20}, 0);
  KeepIfOneOf<uint8_t>(&r->image_rowsperstrip, {0, 1, 2}, 0);
  CapUnsigned(&r->image_qfactor, 100);
  KeepIfOneOf(&r->image_fileformat, {0, 1, 2, 3, 4, 5, 6}, 1);
  CapUnsigned(&r->image_imagecolor, 3);
  if ((r->image_fileformat == 5 || r->image_fileformat == 6) && r->image_imagecolor < 2) {
    r->image_imagecolor = 3;
  }
  if (r->image_fileformat == 2 && r->image_imagecolor >= 3) {
    r->image_imagecolor = 2;
  }
  MatchCompression(r);
  CapUnsigned(&r->save_filenameindex, 0xFFFFFFF0u);
  CapUnsigned(&r->general_startsubdlgindex, 7);
  KeepIfOneOf(&r->save_filexistact, {0, 1, 2}, 0);
  if (r->scale_type == 1) {
    ClampScale(&r->scale_horizontal);
    ClampScale(&r->scale_vertical);
  }
  EndText(r->application_name, kReadTextCapacity);
  EndText(r->application_parameters, kReadTextCapacity);
  CapUnsigned(&r->application_apptimeoutinterval, 3600);
  EndText(r->text_file, kReadTextCapacity);
  CompleteTextFile(r->text_file);
  KeepIfOneOf(&r->text_encoding, {0, 1, 2, 3}, 3);
  KeepIfOneOf(&r->text_linebreaks, {0, 1, 2}, 0);
  KeepIfOneOf(&r->paper_unit, {0, 1, 2}, 2);
  KeepIfOneOf(&r->tiff_fax_faxdpi, {0, 1}, 0);
  KeepIfOneOf(&r->tiff_fax_fillorder, {1, 2}, 2);
  KeepIfOneOf(&r->tiff_fax_faxmode, {0, 1}, 1);
  KeepIfOneOf(&r->rotate_angle, {90, 180, 270}, 0);
  CapUnsigned(&r->flip_type, 1);
  KeepIfOneOf(&r->image_jpgsubsampling, {1, 2}, 1);
}
