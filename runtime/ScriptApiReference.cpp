#include "runtime/ScriptApiReference.h"

#include <vector>

#include "host/ScriptRuntime.h"
#include "platform/CoreImage/CIFilter.h"
#include "runtime/ScriptApiNotes.h"

namespace {

// A table cell: one line, with the table's own bar escaped.
std::string cell(const std::string& text) {
  std::string result;
  bool space = false;
  for (char c : text) {
    if (c == '\n' || c == ' ') {
      space = !result.empty();
      continue;
    }
    if (space) result += ' ';
    space = false;
    if (c == '|') result += '\\';
    result += c;
  }
  return result;
}

std::string code(const std::string& text) {
  return text.empty() ? std::string() : "`" + cell(text) + "`";
}

std::string orDash(const std::string& text) {
  return text.empty() ? "—" : text;
}

std::string propertyType(const PropDeclaration& prop) {
  return prop.shape ? prop.shape->typeScript() : propTypeName(prop.type);
}

// The keys of an object shape as a table.
std::string keyTable(const ValueShape& shape) {
  std::string text = "| Key | Type | Meaning |\n|---|---|---|\n";
  for (const auto& field : shape.fields()) {
    text += "| `" + field.key + "`" + (field.optional ? " (optional)" : "") + " | " +
            code(field.shape->typeScript()) + " | " + cell(orDash(field.doc)) + " |\n";
  }
  return text;
}

struct Element {
  ViewManagerRegistration registration;
  std::vector<PropDeclaration> props;
  std::vector<EventDeclaration> events;
  std::vector<MethodDeclaration> methods;
};

std::string elementSection(const Element& element, std::vector<ValueShape>& named) {
  const std::string name = element.registration.elementName();
  const std::string module = element.registration.commandModuleName();
  std::string text = "## " + name + "\n\n### Properties\n\n";
  text +=
      "Set with `Kavri.setProperty(tag, name, value)`. A value of the wrong kind for a "
      "boolean or number throws a `TypeError`; a string, map or list of the wrong kind "
      "reaches the element as absent.\n\n";
  text += "| Property | Type | Unit | Default | Meaning |\n|---|---|---|---|---|\n";
  for (const auto& prop : element.props) {
    const auto* note = ScriptApiNotes::property(name, prop.name);
    text += "| `" + prop.name + "` | " + code(propertyType(prop)) + " | " +
            cell(orDash(note ? note->unit : "")) + " | " +
            cell(orDash(note ? note->defaultValue : "")) + " | " +
            cell(orDash(note ? note->meaning : "")) + " |\n";
    if (prop.shape) prop.shape->collectNamed(named);
  }

  text +=
      "\n### Events\n\nHeard with `Kavri.addListener(tag, event, fn)`; `fn` gets the "
      "payload, whose keys are listed. Times are seconds.\n";
  for (const auto& event : element.events) {
    const auto* note = ScriptApiNotes::event(name, event.name);
    text += "\n#### " + event.name + "\n\n" + orDash(note ? note->meaning : "") + "\n\n";
    if (event.payload.kind() == ValueShape::Kind::Object) {
      text += keyTable(event.payload);
    } else {
      text += "Payload: " + code(event.payload.typeScript()) + "\n";
    }
    for (const auto& field : event.payload.fields()) field.shape->collectNamed(named);
  }

  text += "\n### Commands\n\nSent with `Kavri." + module +
          ".<command>(tag, ...)`; the view tag comes first.\n\n";
  text += "| Command | Arguments | Answer | Rejections | Meaning |\n|---|---|---|---|---|\n";
  for (const auto& method : element.methods) {
    const auto* note = ScriptApiNotes::command(module, method.name);
    std::string arguments;
    for (std::size_t i = 1; i < method.arguments.size(); ++i) {
      const std::string argName = i < method.argumentNames.size() ? method.argumentNames[i]
                                                                  : "argument" + std::to_string(i);
      const std::string unit =
          note && i - 1 < note->argumentUnits.size() ? note->argumentUnits[i - 1] : "";
      if (!arguments.empty()) arguments += ", ";
      arguments += "`" + argName + "`: " + propTypeName(method.arguments[i]) +
                   (unit.empty() ? "" : " (" + unit + ")");
    }
    std::string codes;
    for (const auto& rejection : method.rejectionCodes) {
      codes += (codes.empty() ? "" : ", ") + code(rejection);
    }
    text += "| `" + method.name + "` | " + orDash(cell(arguments)) + " | " +
            (method.isPromise ? code("Promise<" + method.answer.typeScript() + ">") : "—") + " | " +
            orDash(codes) + " | " + cell(orDash(note ? note->meaning : "")) + " |\n";
    if (method.isPromise) method.answer.collectNamed(named);
  }
  return text + "\n";
}

}  // namespace

std::string ScriptApiReference::print() {
  std::vector<Element> elements;
  for (const auto& registration : registeredViewManagers()) {
    auto manager = registration.make();
    elements.push_back(Element{registration, manager->propConfig(), manager->eventConfig(),
                               manager->methodsToExport()});
  }

  std::string text =
      "# The script API: reference\n\n"
      "<!-- Generated by kavri-types --reference from the view managers' declarations and "
      "runtime/ScriptApiNotes.cpp: do not edit; run `build/test/kavri-types --reference > "
      "docs/script-reference.md` after changing either. -->\n\n"
      "Every property, event and command of the elements, as the runtime declares them "
      "(`types/kavri.d.ts` is made from the same declarations). [The script API](script-api.md) "
      "describes the global `Kavri`, errors, and when the application ends.\n\n";
  for (const auto& topic : ScriptApiNotes::topics()) {
    text += "## " + topic.title + "\n\n" + topic.text + "\n\n";
  }
  text +=
      "## Filters\n\nThe names the `filter` property knows, on both engines (the real "
      "engine draws each with FFmpeg's filters):\n\n";
  for (const auto& name : CIFilter::knownNames()) text += "- `" + name + "`\n";
  text +=
      "\nCISepiaTone's intensity is 1 and CIGaussianBlur's radius 10 pixels. Another name "
      "is a warning naming these, and the picture stays unfiltered. Streams (`.m3u8`) are "
      "never filtered.\n\n";

  std::vector<ValueShape> named;
  for (const auto& element : elements) text += elementSection(element, named);

  text += "## Shapes\n\nThe maps and lists the properties, payloads and answers name.\n";
  for (const auto& shape : named) {
    text += "\n### " + shape.name() + "\n\n";
    if (!shape.doc().empty()) text += shape.doc() + "\n\n";
    if (shape.kind() == ValueShape::Kind::Object) {
      text += keyTable(shape);
    } else {
      text += code(shape.typeScriptDeclaration()) + "\n";
    }
  }
  return text;
}
