/*
 * Declares the three Room EQ commands: import, fit and export. Each is a runner that takes the
 * parsed Invocation and returns an exit status, and each comes with a detail text. The texts state
 * what users can rely on: CHANNEL names, file formats, defaults, limits and exit statuses. A
 * change to what a runner does has to be matched in its text.
 */
#pragma once

#include "tools/kesmo-cli/Cli.h"

#include <string_view>

// Room EQ filter files: a channel's EQ bands from and to Room EQ Wizard / Equalizer APO text.
namespace kesmo::cli {

// Detail text for eq-import. It fixes the filter-type mapping (PK to P, LS and LSC to LS, HS and
// HSC to HS, None and OFF to BY) and states that a Preamp line is only reported. It also promises
// that a refused import changes nothing.
inline constexpr std::string_view kEqImportDetails =
    "CHANNEL is musicLeft, musicRight, mic1, mic2, echoA, echoB, reverb or scene[S].mainL,\n"
    "scene[S].mainR, .center, .sub, .rearL, .rearR, .surroundL or .surroundR (S 1..3).\n"
    "FILE.txt holds filter lines as Room EQ Wizard's \"Filter Settings file\" or Equalizer APO\n"
    "write them (Filter 1: ON PK Fc 63.4 Hz Gain -6.2 dB Q 4.87). PK becomes \"P\", LS and LSC\n"
    "\"LS\", HS and HSC \"HS\", None and OFF \"BY\"; the filters fill the bands in file order and\n"
    "the remaining bands become \"BY\". Values are rounded to what the processor stores.\n"
    "Prints each band (asked -> stored) and the largest deviation, in dB, between the file's\n"
    "EQ and the stored EQ. A Preamp line is reported, not applied.\n"
    "With --into the bands go into that .dia file; otherwise into the device's working mode.\n"
    "A refused import changes nothing.\n";

inline constexpr std::string_view kEqExportDetails =
    "CHANNEL as for eq-import. Writes the channel's EQ bands as a Room EQ Wizard filter file,\n"
    "from the .dia file named by --from or from the device's working mode; \"BY\" bands are\n"
    "written switched off, with their values.\n";

// Detail text for eq-fit. It fixes the defaults the fitter is held to: 1/12-octave smoothing,
// levelling to 0 dB over 200 Hz to 2 kHz, and a range of 20-16000 Hz (80-12000 Hz for mic1 and
// mic2). The limits are 6 dB of boost and 12 dB of cut. Exit status is 2 when kept bands already
// pass a limit and 5 for a bad file.
inline constexpr std::string_view kEqFitDetails =
    "CHANNEL as for eq-import. MEASUREMENT.txt is a room measurement: Room EQ Wizard's\n"
    "\"Export measurement as text\" or columns of frequency in Hz and level in dB (a third\n"
    "column, phase, is left out) separated by commas, semicolons, tabs or spaces; with\n"
    "semicolons or tabs, or spaces and no decimal point, a comma is a decimal comma. A line\n"
    "whose columns are separated by spaces and that holds both decimal points and commas is\n"
    "refused. It is smoothed to 1/12 octave and levelled to 0 dB from 200 Hz to 2 kHz, as is\n"
    "the target (--target, same format; flat without it).\n"
    "--measured-through says what EQ the measurement was taken through: current (the default)\n"
    "the channel's EQ as it is now, flat none (the window's \"Measured with the EQ flat\"),\n"
    "FILE.dia the channel's bands in that preset. With flat or a file, fitting the same\n"
    "measurement again gives the same bands.\n"
    "Peaking bands are fitted on the processor's own frequency, gain and Q steps over the range\n"
    "(--range LO-HI, default 20-16000 Hz, 80-12000 Hz for mic1 and mic2), into the bands of\n"
    "type \"BY\" (all bands when none is). Each band, and every band of the channel summed\n"
    "(those the fit keeps and those it sets, crossovers not counted) within the range, boosts\n"
    "at most --max-boost dB (default 6) and cuts at most --max-cut dB (default 12). When the\n"
    "bands it keeps already pass a limit, the fit refuses and names the band (exit status 2).\n"
    "Bands the fit does not need become \"BY\".\n"
    "Prints each band it sets and the RMS deviation from the target before and after.\n"
    "With --into the bands go into that .dia file; otherwise into the device's working mode.\n"
    "A bad file changes nothing (exit status 5).\n";

// Each runner reads its operands and options from the invocation and returns the process exit
// status.
int runEqImport(Invocation& inv);
int runEqFit(Invocation& inv);
int runEqExport(Invocation& inv);

} // namespace kesmo::cli
