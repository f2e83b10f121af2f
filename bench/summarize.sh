#!/usr/bin/env bash
# Prints the table of benchmark figures against their targets and writes it as JSON.
#
#   bench/summarize.sh RESULTS_DIR [TARGETS]
#
# RESULTS_DIR holds the output of one run of scripts/bench.sh: NAME.csv from Google Benchmark,
# NAME.txt with key=value lines, NAME.missing for a program that was not built, loadavg.txt.
# TARGETS (default bench/targets.txt) lists the rows; its head says how. Writes
# RESULTS_DIR/summary.json. A missed target is reported, never an error.
set -euo pipefail
results=$1
targets=${2:-$(dirname "$0")/targets.txt}
[ -f "$targets" ] || { echo "no targets file $targets" >&2; exit 2; }

awk -F'|' -v dir="$results" -v json="$results/summary.json" '
function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
function exists(f,   line, ok) { ok = (getline line < f) >= 0; close(f); return ok }
function num(v) { return v == "" || v == "nan" || v == NB ? "nan" : v }
function fmt(v) { return v == "nan" ? "nan" : sprintf("%.4g", v) }
function jnum(v) { return v == "nan" ? "null" : sprintf("%.6g", v) }
function jstr(s) { gsub(/\\/, "\\\\", s); gsub(/"/, "\\\"", s); return "\"" s "\"" }

# The median of one benchmark column from RESULT.csv, in the given unit; NB when not built.
function csv_value(result, bench, column, unit,   f, line, n, h, i, col, fields, name, v, found) {
  f = dir "/" result ".csv"
  if (!exists(f)) return exists(dir "/" result ".missing") ? NB : "nan"
  col = 0; found = "nan"
  while ((getline line < f) > 0) {
    if (line ~ /^name,/) {
      n = split(line, h, ",")
      for (i = 1; i <= n; i++) { gsub(/"/, "", h[i]); if (h[i] == column) col = i }
      continue
    }
    if (col == 0) continue
    split(line, fields, ",")
    name = fields[1]; gsub(/"/, "", name)
    if (name == bench || name ~ ("^" quote(bench) "(/iterations:[0-9]+)?/repeats:[0-9]+(/real_time)?_median$")) {
      v = fields[col]
      if (v == "" || v ~ /nan/) continue
      # Times carry their unit in the time_unit column (5); counters are as the benchmark gives them.
      if (column == "real_time" || column == "cpu_time") v = v * scale[fields[5]] / scale[unit]
      found = v
    }
  }
  close(f)
  return found
}
function quote(s) { gsub(/[][\\.^$*+?(){}|]/, "\\\\&", s); return s }

function kv_value(result, key, divisor,   f, line, v) {
  f = dir "/" result ".txt"
  if (!exists(f)) return exists(dir "/" result ".missing") ? NB : "nan"
  v = "nan"
  while ((getline line < f) > 0)
    if (index(line, key "=") == 1) v = substr(line, length(key) + 2)
  close(f)
  if (v == "" || v == "nan") return "nan"
  return v / divisor
}

# A figure from its description; sets CPU to the processor time beside a wall time, if any.
function figure(source, unit,   parts, n, kv, div) {
  CPU = "nan"
  if (source == "-" || source == "") return ""
  if (index(source, "=") > 0 && index(source, ":") == 0) {
    split(source, kv, "=")
    div = 1
    if (index(kv[2], "/") > 0) { split(kv[2], parts, "/"); kv[2] = parts[1]; div = parts[2] }
    return kv_value(kv[1], kv[2], div)
  }
  n = split(source, parts, ":")
  # A benchmark name may hold ":" itself (classic_bar:0): the column is the last part only when
  # it names no argument.
  result = parts[1]; column = "real_time"; bench = substr(source, length(result) + 2)
  if (n >= 3 && parts[n] !~ /^[0-9]+$/) { column = parts[n]; bench = substr(bench, 1, length(bench) - length(column) - 1) }
  if (column == "real_time") CPU = csv_value(result, bench, "cpu_time", unit)
  return csv_value(result, bench, column, unit)
}

BEGIN {
  NB = "not built"
  scale["ns"] = 1e-9; scale["us"] = 1e-6; scale["ms"] = 1e-3; scale["s"] = 1
  scale["x"] = 1; scale["%"] = 1; scale["MB"] = 1; scale["paints"] = 1
  rows = 0
}
/^[ \t]*#/ || NF < 7 { next }
{
  id = trim($1); what = trim($2); fspec = trim($3); cspec = trim($4); form = trim($5); target = trim($6); unit = trim($7)
  # A comparison that is a ratio or share is computed from two figures in one time unit.
  figunit = (unit == "x" || unit == "%") ? "ms" : unit
  m = figure(fspec, figunit); mcpu = CPU
  c = figure(cspec, figunit)
  status = ""; r = "nan"
  if (m == NB || c == NB) status = "not built"
  else {
    m = num(m); c = (cspec == "-") ? "" : num(c)
    if (m != "nan" && (c == "" || c != "nan")) {
      if (form == "value") r = m
      else if (form == "ratio" && c != 0) r = m / c
      else if (form == "speedup" && m != 0) r = c / m
      else if (form == "excess") r = m - c
      else if (form == "share" && m != 0) r = 100 * (m - c) / m
    }
    if (target == "-" || target == "") status = ""
    else if (r == "nan") status = "no figure"
    else {
      op = substr(target, 1, 2); t = trim(substr(target, 3)) + 0
      status = ((op == "<=" && r + 0 <= t) || (op == ">=" && r + 0 >= t)) ? "met" : "MISSED"
    }
  }
  rows++
  ID[rows] = id; WHAT[rows] = what; UNIT[rows] = unit; FORM[rows] = form; TARGET[rows] = target
  M[rows] = (m == NB) ? "nan" : num(m); MCPU[rows] = num(mcpu); C[rows] = (c == NB || c == "") ? "nan" : num(c)
  HASC[rows] = (cspec != "-"); R[rows] = (status == "not built") ? "nan" : r; STATUS[rows] = status
}
END {
  fu = "%-62s | %-22s | %-14s | %-12s | %-8s | %s\n"
  printf fu, "what", "measured", "same run", "result", "target", "status"
  printf fu, "--------------------------------------------------------------", "----------------------", "--------------", "------------", "--------", "------"
  for (i = 1; i <= rows; i++) {
    tgt = TARGET[i] == "-" ? "" : TARGET[i] " " (UNIT[i] == "x" ? "x" : UNIT[i])
    if (STATUS[i] == "not built") { printf fu, WHAT[i], "-", "-", "-", tgt, "not built"; continue }
    u = (UNIT[i] == "x" || UNIT[i] == "%") ? "ms" : UNIT[i]
    meas = fmt(M[i]) " " u (MCPU[i] != "nan" ? " (" fmt(MCPU[i]) ")" : "")
    comp = HASC[i] ? fmt(C[i]) " " u : ""
    res = (FORM[i] == "value") ? "" : fmt(R[i]) (UNIT[i] == "x" ? "x" : " " UNIT[i])
    printf fu, WHAT[i], meas, comp, res, tgt, STATUS[i]
  }
  la = dir "/loadavg.txt"; before = ""; after = ""
  while ((getline line < la) > 0) {
    if (line ~ /^before=/) before = substr(line, 8)
    if (line ~ /^after=/) after = substr(line, 7)
  }
  printf "{\n  \"load_average_before\": %s,\n  \"load_average_after\": %s,\n  \"rows\": [\n", jstr(before), jstr(after) > json
  for (i = 1; i <= rows; i++) {
    u = (UNIT[i] == "x" || UNIT[i] == "%") ? "ms" : UNIT[i]
    op = TARGET[i] == "-" ? "" : substr(TARGET[i], 1, 2); tv = TARGET[i] == "-" ? "null" : trim(substr(TARGET[i], 3)) + 0
    printf "    {\"id\": %s, \"what\": %s, \"unit\": %s, \"measured\": %s, \"measured_cpu\": %s, \"comparison\": %s, ", \
      jstr(ID[i]), jstr(WHAT[i]), jstr(u), jnum(M[i]), jnum(MCPU[i]), HASC[i] ? jnum(C[i]) : "null" > json
    printf "\"form\": %s, \"result\": %s, \"result_unit\": %s, \"target\": %s, \"target_value\": %s, \"status\": %s, \"met\": %s}%s\n", \
      jstr(FORM[i]), jnum(R[i]), jstr(UNIT[i]), op == "" ? "null" : jstr(op), tv, \
      STATUS[i] == "" ? "\"report\"" : jstr(STATUS[i]), \
      STATUS[i] == "met" ? "true" : (STATUS[i] == "MISSED" ? "false" : "null"), i < rows ? "," : "" > json
  }
  printf "  ]\n}\n" > json
}' "$targets"
