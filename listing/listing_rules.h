// The rules of the listing parser, one per server family. Each takes one line
// with its length and adds at most two entries through AddRemoteDir and
// AddRemoteFile.
#pragma once

#include <cstddef>
#include <cstdint>

// Unix-like and personal-computer servers.
void UnixStyleRule(char* line, std::size_t length, uint16_t hostType);     // 6000, 6007, 6020 and unlisted types
void UnixStandardRule(char* line, std::size_t length, uint16_t hostType);  // 6009, 6010
void NameFirstRule(char* line, std::size_t length, uint16_t hostType);     // 6001, 6006, 6008
void PcTcpRule(char* line, std::size_t length, uint16_t hostType);         // 6002
void NameLastRule(char* line, std::size_t length, uint16_t hostType);      // 6003, 6016, 6025
void BareNameRule(char* line, std::size_t length, uint16_t hostType);      // 6013, 6014
void TwoColumnRule(char* line, std::size_t length, uint16_t hostType);     // 6005
void FixedColumnRule(char* line, std::size_t length, uint16_t hostType);   // 6015
void MorvenixRule(char* line, std::size_t length, uint16_t hostType);      // 6022
void Os9Rule(char* line, std::size_t length, uint16_t hostType);           // 6021

// Minicomputers and mainframes.
void VmsRule(char* line, std::size_t length, uint16_t hostType);       // 6011, 6012, 6019
void IbmVmRule(char* line, std::size_t length, uint16_t hostType);     // 6004
void MvsRule(char* line, std::size_t length, uint16_t hostType);       // 6018
void MvsKnetRule(char* line, std::size_t length, uint16_t hostType);   // 6024
void As400Rule(char* line, std::size_t length, uint16_t hostType);     // 6017
void GcosRule(char* line, std::size_t length, uint16_t hostType);      // 6023
void CdcCyberRule(char* line, std::size_t length, uint16_t hostType);  // 6026
void R1000Rule(char* line, std::size_t length, uint16_t hostType);     // 6027
