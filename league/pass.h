// The league's maintenance pass, `tazvik-league run`. A pass reads every
// packet of this league among the files the mailer left in its inbound
// (league/inbound.h: regular files only, the head first, another league's
// left alone), checks and merges each (league/merge.h), and puts into the
// spool this BBS's own packet when its table changed or the hub's bundle
// lacks the last one sent (on the hub: a bundle, when anything changed),
// queued for the mailer in its outbound (league/mail.h; a member also
// leaves a poll for the hub). Only once the mail is queued does it record
// its state (league/kept.h), write the standings (league/standings.h: one
// set, also when a pass before could not finish it) and delete what it
// took. Refused packets go to quarantine (league/quarantine.h). The
// pass holds the league's lock throughout, so two never run at once, and
// first clears what a killed one left (league/litter.h).
#pragma once
#include <string>
#include <vector>

#include "league/config.h"
#include "league/keys.h"

struct LeagueRunReport {
  int taken = 0;      // packets merged
  int refused = 0;    // packets quarantined
  int others = 0;     // other leagues' packets, left in the inbound
  bool changed = false;
  bool standingsWritten = false;
  std::vector<std::string> sent;  // file names written into the spool
  std::vector<std::string> mail;  // nodes whose mail could not be queued now, and why
};

// One whole pass with the config's key already loaded. False with fault
// (one line) when it could not be done; nothing half-done stays behind.
bool LeagueRunPass(const LeagueConfig& config, const LeagueKeyPair& key, LeagueRunReport& report,
                   std::string& fault);
