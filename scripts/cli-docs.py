#!/usr/bin/env python3
"""Writes the manual pages velmora(1) and velmora-cli(1) and the shell completions of velmora-cli from what
`velmora-cli --help` prints, so that the three cannot drift apart from the command line itself.

Usage: cli-docs.py VELMORA_CLI VERSION OUT_DIR

The help text has a "Usage:" line, a "Commands:" section (a synopsis, two or more spaces, a description that may
go on over deeper-indented lines), an "Options:" section of the same form, and an "Exit status:" line.
"""

import os
import re
import subprocess
import sys
from dataclasses import dataclass, field
from pathlib import Path

# The options the desktop program shares with the command line.
APP_OPTIONS = ("--data-dir", "--system-repo", "--lang")


@dataclass
class Entry:
    synopsis: str
    description: list = field(default_factory=list)

    @property
    def words(self):
        return self.synopsis.split()

    @property
    def name(self):
        """The command's words: those before its first argument or option."""
        out = []
        for word in self.words:
            if not re.fullmatch(r"[a-z][a-z-]*", word):
                break
            out.append(word)
        return " ".join(out)

    @property
    def options(self):
        """(option, value name) pairs named in the synopsis."""
        return re.findall(r"(--[a-z-]+)(?: ([A-Z][A-Z|]*))?", self.synopsis)

    @property
    def arguments(self):
        rest = self.words[len(self.name.split()):]
        return [w for w in rest if not w.startswith("[") and not w.endswith("]") and not w.startswith("--")]

    @property
    def text(self):
        return " ".join(self.description)


@dataclass
class Help:
    usage: str
    commands: list
    options: list
    exit_status: str


def parse(text):
    usage, exit_status = "", ""
    sections = {"Commands:": [], "Options:": []}
    current = None
    for line in text.splitlines():
        if line.startswith("Usage: "):
            usage = line[len("Usage: "):]
        elif line.startswith("Exit status: "):
            exit_status = line[len("Exit status: "):]
        elif line in sections:
            current = sections[line]
        elif not line.strip():
            current = None
        elif current is not None and re.match(r"^  \S", line):
            parts = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            current.append(Entry(parts[0], parts[1:]))
        elif current is not None and current and line.startswith("   "):
            current[-1].description.append(line.strip())
    if not usage or not sections["Commands:"] or not sections["Options:"]:
        sys.exit("cli-docs.py: the help text does not have the expected sections")
    return Help(usage, sections["Commands:"], sections["Options:"], exit_status)


# --- manual pages ---------------------------------------------------------------------------------------------------

def roff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def roff_synopsis(synopsis):
    """Bold for literal words and options, italics for the value names."""
    out = []
    for token in re.findall(r"[\[\]|]|[^\s\[\]|]+", synopsis):
        if token in "[]|":
            out.append(token)
        elif re.fullmatch(r"[A-Z][A-Z0-9.]*", token) or token == "V":
            out.append(f"\\fI{roff(token)}\\fR")
        else:
            out.append(f"\\fB{roff(token)}\\fR")
    # the brackets and bars sit against their neighbours, as in the help text
    result = " ".join(out)
    return result.replace("[ ", "[").replace(" ]", "]").replace(" | ", "|")


def header(name, version, summary):
    return (f'.TH {name.upper()} 1 "" "Velmora {version}" "User Commands"\n'
            f".SH NAME\n{roff(name)} \\- {roff(summary)}\n")


def options_section(entries):
    out = ".SH OPTIONS\n"
    for entry in entries:
        out += f".TP\n{roff_synopsis(entry.synopsis)}\n{roff(entry.text)}\n"
    return out


def cli_manual(help_, version):
    out = header("velmora-cli", version, "Velmora's repositories, installs and updates from a terminal")
    out += f".SH SYNOPSIS\n{roff_synopsis(help_.usage)}\n"
    out += (".SH DESCRIPTION\n"
            "\\fBvelmora\\-cli\\fR does from a terminal what the pages of \\fBvelmora\\fR(1) do: it lists and "
            "registers repositories, browses and searches their catalogs, downloads an application's package and "
            "hands it to the installer, and checks the installed applications for updates. It shares the data "
            "folder, the registry and the settings with the desktop program. "
            "For repository authors it serves a repository folder and checks a repository before its users read "
            "it.\n")
    out += ".SH COMMANDS\n"
    for entry in help_.commands:
        out += f".TP\n{roff_synopsis(entry.synopsis)}\n{roff(entry.text)}\n"
    out += options_section(help_.options)
    if help_.exit_status:
        out += f".SH EXIT STATUS\n{roff(help_.exit_status)}\n"
    out += ".SH FILES\n.TP\n\\fI~/.local/share/velmora/\\fR\nthe default data folder (see \\fB\\-\\-data\\-dir\\fR)\n"
    out += ".SH SEE ALSO\n\\fBvelmora\\fR(1)\n"
    return out


def app_manual(help_, version):
    shared = [e for e in help_.options if e.words[0] in APP_OPTIONS]
    if len(shared) != len(APP_OPTIONS):
        sys.exit("cli-docs.py: the help text lacks an option the desktop program shares")
    usage = "velmora " + " ".join(f"[{e.synopsis}]" for e in shared)
    out = header("velmora", version, "a client for community application repositories")
    out += f".SH SYNOPSIS\n{roff_synopsis(usage)}\n"
    out += (".SH DESCRIPTION\n"
            "\\fBvelmora\\fR merges the catalogs of every registered repository, shows an application's details, "
            "downloads its package and hands it to the system's installer, remembers what it installed and tells "
            "when an update appears. Its options have the same meaning as those of \\fBvelmora\\-cli\\fR(1).\n")
    out += options_section(shared)
    out += ".SH FILES\n.TP\n\\fI~/.local/share/velmora/\\fR\nthe default data folder (see \\fB\\-\\-data\\-dir\\fR)\n"
    out += ".SH SEE ALSO\n\\fBvelmora\\-cli\\fR(1)\n"
    return out


# --- completions ----------------------------------------------------------------------------------------------------

def value_kind(value):
    return {"DIR": "dir", "FILE": "file", "DIR|URL": "file"}.get(value or "", "none")


def languages(help_):
    for entry in help_.options:
        if entry.words[0] == "--lang":
            return re.findall(r"\b[a-z]{2}-[A-Z]{2}\b", entry.text)
    return []


def bash_completion(help_):
    command_opts = {opt for e in help_.commands for opt, _ in e.options}
    global_opts = {opt: value_kind(val) for e in help_.options for opt, val in e.options if opt not in command_opts}
    top, subs, per_command = [], {}, {}
    for entry in help_.commands:
        words = entry.name.split()
        if words[0] not in top:
            top.append(words[0])
        if len(words) > 1:
            subs.setdefault(words[0], []).append(words[1])
        per_command[entry.name] = (
            [opt for opt, _ in entry.options],
            [value_kind(a) for a in entry.arguments],
        )
    value_opts = {opt for e in help_.commands + help_.options for opt, val in e.options if val}
    value_opts |= {opt for opt, kind in global_opts.items() if kind != "none"}
    lines = [
        "# bash completion for velmora-cli (generated from velmora-cli --help by scripts/cli-docs.py)",
        "_velmora_cli()",
        "{",
        '    local cur="${COMP_WORDS[COMP_CWORD]}" prev="${COMP_WORDS[COMP_CWORD-1]}"',
        '    local value_options=" ' + " ".join(sorted(value_opts)) + ' "',
        '    case "$prev" in',
        '        --data-dir|--save-dir) COMPREPLY=($(compgen -d -- "$cur")); return ;;',
        f'        --lang) COMPREPLY=($(compgen -W "{" ".join(languages(help_))}" -- "$cur")); return ;;',
        "    esac",
        '    if [[ "$value_options" == *" $prev "* ]]; then COMPREPLY=(); return; fi',
        "    local words=() i",
        "    for ((i = 1; i < COMP_CWORD; i++)); do",
        '        local w="${COMP_WORDS[i]}"',
        '        if [[ "$value_options" == *" $w "* ]]; then ((i++)); continue; fi',
        '        [[ "$w" == -* ]] || words+=("$w")',
        "    done",
        '    local global_options="' + " ".join(global_opts) + ' --help"',
        '    if [[ "$cur" == -* ]]; then',
        '        local command="${words[0]}"',
        '        [[ "${words[0]}" == ' + "|".join(subs) + ' ]] 2>/dev/null && command="${words[0]} ${words[1]}"',
        '        case "$command" in',
    ]
    for name, (opts, _) in per_command.items():
        if opts:
            lines.append(f'            "{name}") global_options+=" {" ".join(opts)}" ;;')
    lines += [
        "        esac",
        '        COMPREPLY=($(compgen -W "$global_options" -- "$cur"))',
        "        return",
        "    fi",
        "    if ((${#words[@]} == 0)); then",
        f'        COMPREPLY=($(compgen -W "{" ".join(top)}" -- "$cur"))',
        "        return",
        "    fi",
        '    case "${words[0]}" in',
    ]
    for parent, children in subs.items():
        lines.append(f'        {parent})')
        lines.append(f'            if ((${{#words[@]}} == 1)); then COMPREPLY=($(compgen -W "{" ".join(children)}" -- "$cur")); return; fi')
        lines.append(f'            case "${{words[1]}}" in')
        for child in children:
            kinds = per_command[f"{parent} {child}"][1]
            if kinds and kinds[0] != "none":
                flag = "-d" if kinds[0] == "dir" else "-f"
                lines.append(f'                {child}) COMPREPLY=($(compgen {flag} -- "$cur")) ;;')
        lines.append("            esac ;;")
    for name, (_, kinds) in per_command.items():
        if " " not in name and kinds and kinds[0] != "none":
            flag = "-d" if kinds[0] == "dir" else "-f"
            lines.append(f'        {name}) ((${{#words[@]}} == 1)) && COMPREPLY=($(compgen {flag} -- "$cur")) ;;')
    lines += ["    esac", "}", "complete -o filenames -F _velmora_cli velmora-cli", ""]
    return "\n".join(lines)


def fish_quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def fish_completion(help_):
    lines = ["# fish completion for velmora-cli (generated from velmora-cli --help by scripts/cli-docs.py)",
             "complete -c velmora-cli -f"]
    subs = {}
    for entry in help_.commands:
        words = entry.name.split()
        if len(words) > 1:
            subs.setdefault(words[0], []).append((words[1], entry.text))
    seen = set()
    for entry in help_.commands:
        words = entry.name.split()
        if words[0] in seen:
            continue
        seen.add(words[0])
        text = entry.text if len(words) == 1 else " / ".join(c for c, _ in subs[words[0]])
        lines.append(f"complete -c velmora-cli -n __fish_use_subcommand -a {words[0]} -d {fish_quote(text)}")
    for parent, children in subs.items():
        for child, text in children:
            lines.append(f"complete -c velmora-cli -n '__fish_seen_subcommand_from {parent}; and not "
                         f"__fish_seen_subcommand_from {' '.join(c for c, _ in children)}' -a {child} "
                         f"-d {fish_quote(text)}")
    for entry in help_.options:
        for opt, val in entry.options[:1]:
            extra = " -r" if val else ""
            if val == "DIR":
                extra += " -a '(__fish_complete_directories)'"
            elif opt == "--lang":
                extra += f" -a {fish_quote(' '.join(languages(help_)))}"
            lines.append(f"complete -c velmora-cli -l {opt[2:]}{extra} -d {fish_quote(entry.text)}")
    for entry in help_.commands:
        for opt, val in entry.options:
            if any(opt == o for e in help_.options for o, _ in e.options[:1]):
                continue
            cond = entry.name.split()[-1]
            lines.append(f"complete -c velmora-cli -n '__fish_seen_subcommand_from {cond}' -l {opt[2:]}"
                         f"{' -r' if val else ''}")
    return "\n".join(lines) + "\n"


def zsh_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def zsh_completion(help_):
    command_opts = {opt for e in help_.commands for opt, _ in e.options}
    lines = ["#compdef velmora-cli",
             "# zsh completion for velmora-cli (generated from velmora-cli --help by scripts/cli-docs.py)",
             "_velmora_cli() {",
             "    local curcontext=\"$curcontext\" state line",
             "    _arguments -C \\"]
    for entry in help_.options:
        for opt, val in entry.options[:1]:
            if opt in command_opts:
                continue
            action = ":dir:_files -/" if val == "DIR" else (f":{val.lower()}:" if val else "")
            if opt == "--lang":
                action = ":language:(" + " ".join(languages(help_)) + ")"
            lines.append(f"        {zsh_quote(opt + '[' + entry.text.replace(']', ')') + ']' + action)} \\")
    lines += ["        '1:command:->command' \\", "        '*::argument:->argument'", "    case $state in",
              "        command)", "            local -a commands", "            commands=("]
    seen = set()
    for entry in help_.commands:
        word = entry.name.split()[0]
        if word in seen:
            continue
        seen.add(word)
        text = entry.text if " " not in entry.name else "add, remove, info or lint a repository"
        lines.append(f"                {zsh_quote(word + ':' + text.replace(':', chr(92) + ':'))}")
    lines += ["            )", "            _describe command commands ;;", "        argument)",
              "            case $line[1] in"]
    subs = [e.name.split()[1] for e in help_.commands if " " in e.name]
    lines.append(f"                repo) (( CURRENT == 2 )) && compadd {' '.join(subs)} || _files ;;")
    for entry in help_.commands:
        if " " in entry.name:
            continue
        opts = [opt for opt, _ in entry.options]
        kinds = [value_kind(a) for a in entry.arguments]
        action = "_files -/" if kinds[:1] == ["dir"] else ("_files" if kinds[:1] == ["file"] else "")
        if opts:
            action = (action + "; " if action else "") + f"compadd -- {' '.join(opts)}"
        if action:
            lines.append(f"                {entry.name}) {action} ;;")
    lines += ["            esac ;;", "    esac", "}", '_velmora_cli "$@"', ""]
    return "\n".join(lines)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    cli, version, out_dir = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    # A sanitizer build's program is run here too; what it leaks at exit is no concern of the help text.
    env = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0", LC_ALL="C.UTF-8")
    text = subprocess.run([cli, "--help"], check=True, capture_output=True, text=True, env=env).stdout
    help_ = parse(text)
    out_dir.mkdir(parents=True, exist_ok=True)
    outputs = {
        "velmora-cli.1": cli_manual(help_, version),
        "velmora.1": app_manual(help_, version),
        "velmora-cli.bash": bash_completion(help_),
        "velmora-cli.fish": fish_completion(help_),
        "velmora-cli.zsh": zsh_completion(help_),
    }
    for name, content in outputs.items():
        path = out_dir / name
        if not path.exists() or path.read_text() != content:
            path.write_text(content)


if __name__ == "__main__":
    main()
