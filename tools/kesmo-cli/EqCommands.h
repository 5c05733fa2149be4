#pragma once

#include "tools/kesmo-cli/Cli.h"

#include <string_view>

// Room EQ filter files: a channel's EQ bands from and to Room EQ Wizard / Equalizer APO text.
namespace kesmo::cli {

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

inline constexpr std::string_view kEqFitDetails =
    "CHANNEL as for eq-import. MEASUREMENT.txt is a room measurement: Room EQ Wizard's\n"
    "\"Export measurement as text\" or two columns, frequency in Hz and level in dB, separated by\n"
    "commas, semicolons, tabs or spaces. It is smoothed to 1/12 octave and levelled to 0 dB\n"
    "from 200 Hz to 2 kHz, as is the target (--target, same format; flat without it).\n"
    "The measurement is taken to be made through the channel's EQ as it is. Peaking bands are\n"
    "fitted on the processor's own frequency, gain and Q steps over the range (--range LO-HI,\n"
    "default 20-16000 Hz, 80-12000 Hz for mic1 and mic2), into the bands of type \"BY\" (all\n"
    "bands when none is), boosting at most --max-boost dB (default 6) and cutting at most\n"
    "12 dB, per band and summed. Bands the fit does not need become \"BY\".\n"
    "Prints each band it sets and the RMS deviation from the target before and after.\n"
    "With --into the bands go into that .dia file; otherwise into the device's working mode.\n"
    "A bad file changes nothing (exit status 5).\n";

int runEqImport(Invocation& inv);
int runEqFit(Invocation& inv);
int runEqExport(Invocation& inv);

} // namespace kesmo::cli
