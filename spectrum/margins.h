// Margins of an AC sweep: DC gain, the -3 dB bandwidth, the unity-gain frequency, the phase and
// gain margins. Every value is interpolated on log frequency by the cubic through the four
// samples around it, not read off a sample. A value that does not exist is NaN.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace spectrum {

struct TMargins {
    std::string Error;
    double DcGain = 0.0;        // dB at the lowest frequency
    double Bandwidth3dB = 0.0;  // Hz where the gain first falls 10*log10(2) dB below DcGain
    double UnityGain = 0.0;     // Hz where the gain first falls through 0 dB
    double PhaseMargin = 0.0;   // degrees: 180 + the phase there
    double PhaseCrossover = 0.0;// Hz where the phase first falls through -180 degrees
    double GainMargin = 0.0;    // dB: minus the gain there
};

// frequency ascending and above 0; gainDb in dB, phaseDeg in degrees (wrapped or not).
TMargins AcMargins(const double* frequency, const double* gainDb, const double* phaseDeg, std::size_t count);

// The vectors of an AC sweep among names: the gain db(NAME), else mag(NAME), and the phase
// ph(NAME). name empty: the first db(...) that has its ph(...). False when there are none.
struct TAcVectors {
    std::string Name;
    int Gain = -1;
    bool GainInDb = true;  // else a magnitude, taken to dB as 20 log10
    int Phase = -1;
};
bool FindAcVectors(const std::vector<std::string>& names, const std::string& name, TAcVectors& found);

}  // namespace spectrum
