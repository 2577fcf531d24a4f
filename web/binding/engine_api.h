#pragma once
// The engine as the web page calls it, in a Web Worker: plain C functions
// over the files of the in-memory file system, each returning a JSON text
// (malloc'd; the caller frees it). They call the same functions as
// zembra-tp's commands, so the page shows what the commands print.
extern "C" {

// Imports the workbook with every check (against the lists, one path a
// line, when there are any) and, when the import is good, writes the TP
// file to tpFile. {"status": check's exit status, "summary": "6 satellites,
// ...", "written": whether tpFile holds the TP file, "writeError",
// "errors": what the lists said on standard error, "check": check --json,
// "plan": the band plans of a good import (band_plan_json.h), or null}.
char* zembra_open(const char* workbook, const char* tpFile, const char* lists);

// One TP list as the page keeps it: {"error": why it cannot be used, or
// null, "satellites": [{"name" (without the position it may carry; empty
// when it is only that),
// "longitude" ("19.2E", or null), "tps"}], "tps", "skippedCount", "skipped":
// [{"line", "reason"}], "bytesCounted" and "maxListsBytes": what the list
// counts, and what the lists may count together, as the dialog reads them}.
char* zembra_list(const char* path);

// show --json and diff of TP files, and new: {"status", "out", "err"}
// as the command prints them.
char* zembra_show(const char* tpFile, const char* charset);
char* zembra_diff(const char* oldFile, const char* newFile, const char* charset);
// lists and satellites one a line; lnb empty for the choice per satellite.
char* zembra_new(const char* lists, const char* satellites, const char* lnb, const char* workbook);
}
