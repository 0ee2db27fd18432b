// tazvik-league's commands: keygen, pubkey, run (the maintenance pass) and
// status. A pass reads every packet of this league in the inbound (regular
// files only, the head first), checks and merges it, puts this BBS's own
// packet into the spool and queues it when its table changed or the hub's
// bundle lacks the last one (on the hub: a bundle, when anything changed;
// a member also leaves a poll for the hub), and only then records its
// state, writes the standings (one set, also when a pass before could not
// finish it) and deletes what it took. Refused packets go to "quarantine"
// in the door directory, with a line in Tazvik.Log. Two passes never run
// at once (Tazvik-league.lck); each first clears the temporary files that
// a killed pass left.
// The state between passes lives in "league-state" in the door directory:
// bundle.tzl (the hub's last bundle sent, a member's last bundle taken),
// own.tzl (this BBS's last packet, whose sequence the next exceeds) and
// keys.ini (every key taken, league/trust.h).
// The way packets travel is kept to two functions, LeagueSendPacket and
// LeagueListInbound: the mail transport hooks in there.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/config.h"
#include "league/keys.h"
#include "league/packet.h"

struct LeagueRunReport {
  int taken = 0;      // packets merged
  int refused = 0;    // packets quarantined
  int others = 0;     // other leagues' packets, left in the inbound
  bool changed = false;
  bool standingsWritten = false;
  std::vector<std::string> sent;  // file names written into the spool
  std::vector<std::string> mail;  // nodes whose mail could not be queued now, and why
};

// Puts one packet, named name, where the mail transport picks it up.
bool LeagueSendPacket(const LeagueConfig& config, const std::string& name, const std::vector<uint8_t>& bytes);
// The files in the inbound that may be league packets (named *.tzl, or
// *.tzl.N as a mailer names a second file of the same name), as paths, in
// name order; false when the inbound cannot be read.
bool LeagueListInbound(const LeagueConfig& config, std::vector<std::string>& paths);

// One whole pass with the config's key already loaded. False with fault
// (one line) when it could not be done; nothing half-done stays behind.
bool LeagueRunPass(const LeagueConfig& config, const LeagueKeyPair& key, LeagueRunReport& report,
                   std::string& fault);

// The commands; each returns the exit code and prints its own lines.
int LeagueCommandKeygen(const std::string& configPath, const std::string& keyFile);
// The public key of an existing secret key file, printed again as keygen did.
int LeagueCommandPubkey(const std::string& configPath, const std::string& keyFile);
int LeagueCommandRun(const std::string& configPath);
int LeagueCommandStatus(const std::string& configPath);
// What status prints goes to the sysop's terminal: code page 437 as UTF-8,
// LF line ends, never a control byte.
//   a text of CR LF lines
std::string LeagueTerminalText(const std::string& cp437);
//   a roster member's line: address, BBS name, what is known of it
std::string LeagueStatusMember(const LeagueRosterMember& member, const std::string& heard);
