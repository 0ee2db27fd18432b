// Mail queued for the mailer in a BinkleyTerm-style outbound: a flow file
// per node lists the files to send, one "^<full path>" a line (the mailer
// deletes each file once sent). The default zone's outbound is one
// directory, another zone's its sibling "<dir>.zzz"; a node's files are
// named <net><node> in 4+4 hex digits, a point's <net><node>.pnt/<point>
// in 8. Whoever changes a flow file holds the node's .bsy, created
// exclusively and holding the pid (the mailer's own convention) and a
// line marking it ours, so a .bsy that a pass of ours left when it was
// killed is taken over at once; any other waits out its age. Lines are
// only ever appended, and synced to disk, except that a hold bundle
// replaces the older one queued for the same node, and the lines of a
// node that left the league are dropped (under the same lock).
#pragma once
#include <string>
#include <vector>

#include "league/address.h"

enum LeagueOutboundFlavour {
  kLeagueOutboundNormal,  // .flo: sent on the next call
  kLeagueOutboundHold,    // .hlo: sent only when that node calls in
  kLeagueOutboundCrash,   // .clo: the mailer calls that node on its next scan
};

struct LeagueOutboundConfig {
  std::string dir;       // the default zone's outbound
  int defaultZone = 0;   // the zone whose outbound is dir itself
  int staleSeconds = 300;  // a .bsy this old was left by a crash
  int waitMs = 20000;    // how long a live .bsy is waited for
  int pollMs = 200;      // how often it is looked at meanwhile
};

// A node's flow file and its .bsy: e.g. <dir>.04d/00010002.hlo, or
// <dir>/00010002.pnt/00000003.bsy for a point.
std::string LeagueOutboundFlowPath(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                   LeagueOutboundFlavour flavour);
std::string LeagueOutboundBusyPath(const LeagueOutboundConfig& config, const LeagueAddress& node);

enum LeagueOutboundResult {
  kLeagueOutboundQueued,  // every file is listed in the flow file
  kLeagueOutboundBusy,    // the .bsy stayed held: nothing changed, try next pass
  kLeagueOutboundFailed,  // a directory or file could not be made or written
};

// The full paths listed in a flow file, without their prefix character;
// empty when there is none. Read without the lock: a snapshot.
std::vector<std::string> LeagueOutboundListed(const std::string& flowPath);

// Appends "^<path>" for each file not listed yet, holding the node's
// .bsy. Files must be full paths. On any result but kLeagueOutboundQueued,
// message says what happened in one line.
LeagueOutboundResult LeagueOutboundAttach(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                          LeagueOutboundFlavour flavour, const std::vector<std::string>& files,
                                          std::string& message);

// Asks the mailer to call the node on its next scan, as `binkd -P` does:
// an empty crash flow file (one already there is left as it is), made
// under the node's .bsy. The mailer removes it after the call, and takes
// whatever that node holds for us on it.
LeagueOutboundResult LeagueOutboundPoll(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                        std::string& message);

// Queues file for the node and, under the same lock, drops every older
// file listed there that sits in the same directory and whose name starts
// with samePrefix (never empty): the file is deleted and its line removed. So a node
// that never calls has one bundle waiting, not one per pass.
LeagueOutboundResult LeagueOutboundReplace(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                           LeagueOutboundFlavour flavour, const std::string& file,
                                           const std::string& samePrefix, std::string& message);

// Drops every line whose file sits in dir (the files themselves are left
// to the caller), holding the node's .bsy; a flow file left empty is
// removed. Queued: nothing of dir is listed any more.
LeagueOutboundResult LeagueOutboundWithdraw(const LeagueOutboundConfig& config, const LeagueAddress& node,
                                            LeagueOutboundFlavour flavour, const std::string& dir,
                                            std::string& message);
