#!/usr/bin/env bash
# A private Samba server on loopback for the tests.
#   samba-fixture.sh start <folder>   starts smbd with its own configuration and folders under <folder>
#                                     and waits until it answers; a second start in the same folder
#                                     (after a stop) serves the same shares on the same port again
#   samba-fixture.sh stop <folder>    stops that smbd by its process id
#   samba-fixture.sh fresh <folder>   stops a server left in <folder> by an earlier run, empties the
#                                     folder and starts anew
#   samba-fixture.sh try <folder>     as root: fresh, on the standard port 445, with a Chat folder in
#                                     the shares "parlo" and "parlo-user", so that Parlo itself can be
#                                     pointed at 127.0.0.1\parlo (or 127.0.0.1\parlo-user, to log in)
# Shares, all below <folder>/shares:
#   parlo       guests may read and write
#   parlo-user  only the user named in <folder>/user (first line: name, second line: password)
#   parlo-case  guests may read and write; names compare with their letter case
# <folder>/port holds the port, <folder>/smbd.pid the process id, <folder>/client.conf a configuration
# for the smbclient command-line client.
# $PARLO_SAMBA_SETTINGS, when set at the first start, holds more lines for the server's [global]
# section ("kernel change notify = no", say), one a line.
set -euo pipefail

usage() { echo "usage: $0 start|stop|fresh|try <folder>" >&2; exit 2; }
(($# == 2)) || usage
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)

answers() { timeout 1 bash -c "exec 3<>/dev/tcp/127.0.0.1/$1" 2>/dev/null; }

# A process that ended but was not yet collected by its parent counts as ended.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ -n $state && $state != Z* ]]
}

running_pid() {
  local pid
  pid=$(cat "$dir/smbd.pid" 2>/dev/null) || return 1
  alive "$pid" && echo "$pid"
}

write_config() {
  local port=$1 user=$2
  mkdir -p "$dir"/{run,lock,state,cache,private,ncalrpc,log} "$dir"/shares/{parlo,parlo-user,parlo-case}
  # Guests write as the guest account, so the guest shares are open to everybody, and the folders
  # above them (a private temporary folder, say) let everybody through.
  chmod a+x "$dir" "$dir/shares"
  chmod 0777 "$dir/shares/parlo" "$dir/shares/parlo-case"
  chown "$user" "$dir/shares/parlo-user"
  cat >"$dir/smb.conf" <<EOF
[global]
  server role = standalone server
  workgroup = WORKGROUP
  interfaces = lo
  bind interfaces only = yes
  smb ports = $port
  disable netbios = yes
  map to guest = Bad User
  pid directory = $dir/run
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  private dir = $dir/private
  ncalrpc dir = $dir/ncalrpc
  passdb backend = tdbsam:$dir/private/passdb.tdb
  log file = $dir/log/smbd.log
  max log size = 0
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  usershare path =
${PARLO_SAMBA_SETTINGS:-}

[parlo]
  path = $dir/shares/parlo
  read only = no
  guest ok = yes
  create mask = 0666
  directory mask = 0777

[parlo-user]
  path = $dir/shares/parlo-user
  read only = no
  guest ok = no
  valid users = $user

[parlo-case]
  path = $dir/shares/parlo-case
  read only = no
  guest ok = yes
  create mask = 0666
  directory mask = 0777
  case sensitive = yes
  preserve case = yes
  short preserve case = yes
EOF
  cat >"$dir/client.conf" <<EOF
[global]
  client min protocol = SMB2_02
  disable netbios = yes
  lock directory = $dir/client
  cache directory = $dir/client
  state directory = $dir/client
  private dir = $dir/client
EOF
  mkdir -p "$dir/client"
}

start() {
  if running_pid >/dev/null; then
    echo "smbd already runs for $dir" >&2
    exit 1
  fi
  local user password port fresh=0
  if [[ -f $dir/smb.conf ]]; then
    port=$(cat "$dir/port")
  else
    fresh=1
    user=$(id -un)
    password=parlo-$RANDOM$RANDOM
    printf '%s\n%s\n' "$user" "$password" >"$dir/user"
  fi
  user=$(sed -n 1p "$dir/user")
  password=$(sed -n 2p "$dir/user")

  # A port nobody answers on; another program may still take it first, so a start that fails is
  # tried again on another port (only while the configuration is new).
  local attempt
  for attempt in 1 2 3 4 5 6 7 8; do
    if ((fresh)); then
      port=${standard_port:-$((20000 + RANDOM % 40000))}
      answers "$port" && { [[ -z ${standard_port:-} ]] && continue; echo "port $port is taken" >&2; exit 1; }
      write_config "$port" "$user"
      printf '%s\n%s\n' "$password" "$password" |
        smbpasswd -c "$dir/smb.conf" -s -a "$user" >/dev/null
    fi
    echo "$port" >"$dir/port"
    smbd -F --configfile="$dir/smb.conf" </dev/null >>"$dir/log/smbd.out" 2>&1 &
    local pid=$!
    echo "$pid" >"$dir/smbd.pid"
    local waited
    for waited in $(seq 100); do
      alive "$pid" || break
      if answers "$port"; then
        echo "$port"
        return 0
      fi
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$dir/smbd.pid"
    ((fresh)) || break
  done
  echo "smbd did not start; see $dir/log" >&2
  tail -n 20 "$dir/log/smbd.log" "$dir/log/smbd.out" >&2 2>/dev/null || true
  exit 1
}

stop() {
  local pid
  pid=$(running_pid) || { rm -f "$dir/smbd.pid"; return 0; }
  # smbd leads its own process group; its children serve the connections and end with it.
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  local waited
  for waited in $(seq 100); do
    alive "$pid" || break
    sleep 0.05
  done
  # Children that outlived it still belong to its process group.
  kill -KILL -- "-$pid" 2>/dev/null || true
  rm -f "$dir/smbd.pid"
}

fresh() {
  stop
  # Only a folder this script made (or an empty one) is emptied.
  if [[ -f $dir/smb.conf || -z $(ls -A "$dir") ]]; then
    find "$dir" -mindepth 1 -delete
  else
    echo "$dir holds other files; not emptying it" >&2
    exit 1
  fi
  start
}

try() {
  if ((EUID != 0)); then
    echo "the standard port 445 needs root" >&2
    exit 1
  fi
  standard_port=445
  fresh
  mkdir -p "$dir/shares/parlo/Chat" "$dir/shares/parlo-user/Chat"
  chmod 0777 "$dir/shares/parlo/Chat"
  echo "Parlo's server path: 127.0.0.1\\parlo   (stop with: bash $0 stop $dir)"
  echo "A share that needs a user: 127.0.0.1\\parlo-user   user $(sed -n 1p "$dir/user"), password $(sed -n 2p "$dir/user")"
}

case $action in
  start) start ;;
  try) try ;;
  stop) stop ;;
  fresh) fresh ;;
  *) usage ;;
esac
