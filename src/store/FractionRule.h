#pragma once

// A molar formation fraction of a metabolite scheme: from 0 to 1, with the slack a fraction rounded to
// three decimals needs. One rule for the fraction fields, the metabolite window, kelvo-cli and the import.
inline constexpr double FractionTolerance = 0.0005;
inline constexpr double MaxFraction = 1 + FractionTolerance;

// Refuses a molar formation fraction outside 0 to 1: "Invalid fraction. Enter a number between 0 and 1."
void CheckFraction(double value);
