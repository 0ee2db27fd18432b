// The real mailer in the tests: a BBS's binkd with its configuration,
// outbound and inbounds under one directory, listening on 127.0.0.1 on a
// free port; servers started with `binkd -s` (or as a daemon that also
// calls, as Debian runs it), as the test's user or the mailer's own, and
// stopped by their pid; polls run with `binkd -p` to their end. binkd's
// exit code says nothing
// about what was moved: the tests look at what arrived. Plain POSIX, no
// test framework.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// A node this BBS exchanges mail with.
struct BinkdLink {
  std::string address;  // "77:1/1"
  int port = 0;
  std::string password;
};

struct BinkdSite {
  std::string root;     // everything of this mailer lives under here
  std::string address;  // this BBS's address, "77:1/2"
  int zone = 0;         // the default zone of its outbound
  int port = 0;
  std::vector<BinkdLink> links{};
  int rescanSeconds = 1;  // rescan-delay and call-delay
  int sendRate = 0;       // bytes a second it sends at most, 0: no limit
  int killOldBsySeconds = 600;  // a .bsy this old, left by a crash, is taken over
  std::string otherAddress;  // an address in another network, first on the address line
  std::string otherDomain;   // that network's domain line: "fidonet PATH 2"
  uid_t uid = 0;             // the user binkd runs as (0: ours), with
  gid_t gid = 0;             // that user's group as its only one
  std::string Outbound() const { return root + "/outb"; }
  std::string Inbound() const { return root + "/in"; }
  std::string Insecure() const { return root + "/in-unsecure"; }
  std::string Temp() const { return root + "/tmp"; }
  std::string Config() const { return root + "/binkd.cfg"; }
  std::string Log() const { return root + "/log/binkd.log"; }
};

// The binkd program found on PATH or in /usr/sbin; empty when missing.
std::string BinkdBinary();
// A TCP port on 127.0.0.1 that nobody listens on now.
int BinkdFreePort();
// A site under root for address (zone taken from it) on a fresh port.
BinkdSite BinkdSiteAt(const std::string& root, const std::string& address);
// Creates every directory the configuration names and writes it.
bool BinkdWriteConfig(const BinkdSite& site);
// Starts `binkd -s` and waits until it takes connections; its pid, or -1
// (killed again) when it did not within timeoutMs.
pid_t BinkdServe(const BinkdSite& site, int timeoutMs = 5000);
// Starts binkd as Debian's service does (server and client manager: it
// calls whom its outbound asks it to) and waits until it takes
// connections; its pid, or -1.
pid_t BinkdDaemon(const BinkdSite& site, int timeoutMs = 5000);
// Ends a server started here and its sessions: SIGTERM, then SIGKILL
// after a while.
void BinkdStop(pid_t pid);
// Kills it and its sessions at once (a mailer cut off mid-transfer).
void BinkdKill(pid_t pid);
// `binkd -p CFG`, or `binkd -p -P pickUp CFG`, run to its end; false
// when it had to be killed after timeoutMs.
bool BinkdPoll(const BinkdSite& site, const std::string& pickUp = "", int timeoutMs = 20000);
// Starts the same poll without waiting for it; its pid.
pid_t BinkdPollStart(const BinkdSite& site, const std::string& pickUp = "");
// Waits for a process started here; false when it was killed after timeoutMs.
bool BinkdWait(pid_t pid, int timeoutMs);
// Sets the modification time of every .bsy and .csy in the site's
// outbound tree that many seconds back, as a mailer killed that long ago
// leaves them: kill-old-bsy compares that time with the clock. Returns
// how many it found.
int BinkdAgeBusyFiles(const BinkdSite& site, int seconds);
// Regular files directly in dir, sorted, dot files left out.
std::vector<std::string> BinkdFiles(const std::string& dir);
